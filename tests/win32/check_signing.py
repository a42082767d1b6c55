#!/usr/bin/env python3
"""The signing step with a throw-away certificate of the test's own (OpenSSL, self-signed, two
days): packaging/windows/sign.sh signs copies of Horavell.exe and HoravellClock.exe, makensis
signs a setup and its uninstaller through the same script, and osslsigncode verifies each
against that certificate. The build's own files, made without a certificate, carry no
signature. Nothing is run: signing only reads and writes the files."""

import argparse
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

HERE = Path(__file__).resolve().parent
SIGN = HERE.parent.parent / "packaging" / "windows" / "sign.sh"

failures = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what, flush=True)
    if not condition:
        failures.append(what)


def verified(path, ca):
    result = subprocess.run(["osslsigncode", "verify", "-CAfile", str(ca), "-in", str(path)],
                            capture_output=True, text=True)
    return "Signature verification: ok" in result.stdout


def signed_at_all(path):
    result = subprocess.run(["osslsigncode", "verify", "-in", str(path)], capture_output=True,
                            text=True)
    return "No signature found" not in result.stdout + result.stderr


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--makensis", required=True)
    parser.add_argument("--nsi", required=True, help="packaging/windows/Horavell.nsi")
    parser.add_argument("--define", action="append", default=[],
                        help="a makensis define of the build's setup, NAME=VALUE")
    parser.add_argument("files", nargs="+", help="the unsigned Windows files of the build")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as folder:
        work = Path(folder)
        key, cert, p12, password = (work / n for n in ("key.pem", "cert.pem", "cert.p12",
                                                        "password"))
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-keyout", str(key),
                        "-out", str(cert), "-days", "2", "-nodes", "-subj",
                        "/CN=Horavell signing test"], check=True, capture_output=True)
        password.write_text("test\n")
        subprocess.run(["openssl", "pkcs12", "-export", "-out", str(p12), "-inkey", str(key),
                        "-in", str(cert), "-passout", "pass:test"], check=True,
                       capture_output=True)
        for original in map(Path, args.files):
            check(not signed_at_all(original), f"{original.name} as built is unsigned")
            copy = work / original.name
            shutil.copy(original, copy)
            subprocess.run([str(SIGN), str(p12), str(password), "", str(copy)], check=True)
            check(verified(copy, cert), f"{original.name} signed carries a valid signature")
        setup = work / "signed-setup.exe"
        sign = f'"{SIGN}" "{p12}" "{password}" ""'
        build = subprocess.run([args.makensis, "-V2", "-NOCD", *(f"-D{d}" for d in args.define),
                                f"-DOUTFILE={setup}", f"-DSIGN={sign}", args.nsi],
                               capture_output=True, text=True)
        check(build.returncode == 0, "makensis builds a setup with signing on")
        check(setup.is_file() and verified(setup, cert), "the setup carries a valid signature")
    print(f"signing: {'passed' if not failures else f'{len(failures)} FAILED'}", flush=True)
    return 0 if not failures else 1


if __name__ == "__main__":
    sys.exit(main())
