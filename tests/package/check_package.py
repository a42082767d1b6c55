#!/usr/bin/python3
"""Checks the Linux program's .deb as a distribution would take it: lintian at the error and
warning levels, and what the package must carry.

    check_package.py --deb build/release/horavell_1.0.0_amd64.deb --source-root .

Prints one line per check and a last line "package: N passed, N failed"; the exit status is
non-zero when a check failed.
"""

import argparse
import struct
import subprocess
import sys
import tempfile
from pathlib import Path

ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)


def png_size(path):
    data = path.read_bytes()[:24]
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", data[16:24])


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--deb", required=True, type=Path)
    parser.add_argument("--source-root", required=True, type=Path)
    args = parser.parse_args()
    results = []

    def check(name, passed, detail=""):
        results.append(passed)
        print(f"{'ok  ' if passed else 'FAIL'} {name}{': ' + detail if detail and not passed else ''}")

    lintian = subprocess.run(["lintian", "--fail-on", "error,warning", "--display-level", ">=info",
                              str(args.deb)], capture_output=True, text=True)
    print(lintian.stdout, end="")
    check("lintian finds no error and no warning", lintian.returncode == 0)

    with tempfile.TemporaryDirectory(prefix="horavell-deb-") as folder:
        root = Path(folder)
        subprocess.run(["dpkg-deb", "-x", str(args.deb), folder], check=True)
        doc = root / "usr/share/doc/horavell"
        copyright_text = (doc / "copyright").read_text() if (doc / "copyright").is_file() else ""
        check("the copyright file names the licence",
              "License: Expat" in copyright_text and "Permission is hereby granted" in copyright_text)
        check("the changelog is there", (doc / "changelog.gz").is_file())
        check("the manual page horavell(1) is there",
              (root / "usr/share/man/man1/horavell.1.gz").is_file())
        check("the manual is there", (doc / "manual/index.html").is_file())
        for size in ICON_SIZES:
            icon = root / f"usr/share/icons/hicolor/{size}x{size}/apps/horavell.png"
            check(f"the {size}x{size} icon is there at its size",
                  icon.is_file() and png_size(icon) == (size, size),
                  f"{png_size(icon) if icon.is_file() else 'missing'}")
        program = (root / "usr/bin/horavell").read_bytes()
        source = str(args.source_root.resolve()).encode()
        check("the program carries no path of the tree it was built in", source not in program,
              f"{program.count(source)} times {source.decode()}")

    passed = sum(results)
    print(f"package: {passed} passed, {len(results) - passed} failed")
    return 0 if all(results) else 1


if __name__ == "__main__":
    sys.exit(main())
