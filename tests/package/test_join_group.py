#!/usr/bin/python3
"""The package's group helper, horavell-join-group, as pkexec runs it and as a caller might
try to misuse it.

    test_join_group.py --helper build/dev/packaging/linux/horavell-join-group

It never touches this machine's user and group files: every run that could change them happens
in a mount namespace of its own (unshare --mount) whose /etc is a folder of the test's, holding
users and groups made up for it; the machine's /etc/group, /etc/gshadow and /etc/passwd are
compared before and after. The runs as root in the namespace need root (CI runs as root); as
another user they are skipped, and the runs as a plain user still take place.
"""

import argparse
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

HELPER = None
USERS = {"alice": 4201, "bob": 4202}
GROUP_ID = 4300
REAL_FILES = ("/etc/group", "/etc/gshadow", "/etc/passwd")


def digest(path):
    try:
        return hashlib.sha256(Path(path).read_bytes()).hexdigest()
    except OSError:
        return None


def make_etc(folder, with_group=True):
    """A /etc of made-up users: root, alice and bob, each with a group of their own, and the
    empty group horavell."""
    etc = Path(folder)
    passwd = ["root:x:0:0:root:/root:/bin/sh"]
    group = ["root:x:0:"]
    gshadow = ["root:*::"]
    shadow = ["root:*:19000:0:99999:7:::"]
    for name, uid in USERS.items():
        passwd.append(f"{name}:x:{uid}:{uid}:{name}:/home/{name}:/bin/sh")
        group.append(f"{name}:x:{uid}:")
        gshadow.append(f"{name}:!::")
        shadow.append(f"{name}:*:19000:0:99999:7:::")
    if with_group:
        group.append(f"horavell:x:{GROUP_ID}:")
        gshadow.append("horavell:!::")
    for name, lines, mode in (("passwd", passwd, 0o644), ("group", group, 0o644),
                              ("gshadow", gshadow, 0o640), ("shadow", shadow, 0o640)):
        (etc / name).write_text("\n".join(lines) + "\n")
        os.chmod(etc / name, mode)
    (etc / "nsswitch.conf").write_text("passwd: files\ngroup: files\nshadow: files\n"
                                       "gshadow: files\n")
    return etc


def members(etc, file_name="group"):
    """The members of the group horavell in the group file (or gshadow)."""
    for line in (Path(etc) / file_name).read_text().splitlines():
        fields = line.split(":")
        if fields[0] == "horavell":
            return [m for m in fields[-1].split(",") if m]
    return None


class InNamespace(unittest.TestCase):
    """The helper as root, as pkexec starts it, with /etc replaced in a mount namespace."""

    def setUp(self):
        if os.geteuid() != 0:
            self.skipTest("needs root for a mount namespace of its own")
        if shutil.which("unshare") is None or not Path("/usr/sbin/usermod").exists():
            self.skipTest("needs unshare and /usr/sbin/usermod")
        self.real = {path: digest(path) for path in REAL_FILES}
        self.folder = Path(tempfile.mkdtemp(prefix="horavell-join-"))
        self.etc = make_etc(self.folder)

    def tearDown(self):
        shutil.rmtree(self.folder, ignore_errors=True)
        self.assertEqual({path: digest(path) for path in REAL_FILES}, self.real,
                         "the machine's own user and group files changed")

    def run_helper(self, caller, *arguments, environment=None):
        """The helper with PKEXEC_UID `caller` (None: unset) and `arguments`, in a namespace
        whose /etc is the test's. It runs only once the bind mount has succeeded."""
        env = {"PATH": "/usr/sbin:/usr/bin:/sbin:/bin"}
        env.update(environment or {})
        if caller is not None:
            env["PKEXEC_UID"] = str(caller)
        script = 'mount --bind "$1" /etc && shift && exec "$@"'
        return subprocess.run(["unshare", "--mount", "--propagation", "private", "--", "sh", "-c",
                               script, "sh", str(self.etc), HELPER, *arguments],
                              env=env, capture_output=True, text=True, timeout=30)

    def test_adds_the_caller_and_no_one_else(self):
        # What a caller says about itself beside PKEXEC_UID counts for nothing.
        run = self.run_helper(USERS["alice"], environment={"USER": "bob", "LOGNAME": "bob",
                                                           "SUDO_UID": str(USERS["bob"])})
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(members(self.etc), ["alice"])
        self.assertEqual(members(self.etc, "gshadow"), ["alice"])
        passwd = (self.etc / "passwd").read_text()
        self.assertIn("alice:x:4201:4201:", passwd)

        again = self.run_helper(USERS["alice"])
        self.assertEqual(again.returncode, 0, again.stderr)
        self.assertIn("already", again.stdout)
        self.assertEqual(members(self.etc), ["alice"])

    def test_refuses_every_other_way(self):
        cases = [
            ("a user named as an argument", (USERS["alice"], "bob"), "takes no arguments"),
            ("an option as an argument", (USERS["alice"], "-G"), "takes no arguments"),
            ("no PKEXEC_UID", (None,), "runs only through pkexec"),
            ("root", (0,), "root sets the clock without the group"),
            ("a negative id", ("-1",), "no user id"),
            ("an id with more after it", (f"{USERS['bob']}x",), "no user id"),
            ("an empty id", ("",), "no user id"),
            ("an id beyond uid_t", ("99999999999",), "no user id"),
            ("an id nobody has", (9999,), "no user has the id 9999"),
        ]
        for what, (caller, *arguments), says in cases:
            with self.subTest(what):
                run = self.run_helper(caller, *arguments)
                self.assertEqual(run.returncode, 1, what)
                self.assertIn(says, run.stderr, what)
                self.assertEqual(members(self.etc), [], what)

    def test_refuses_without_the_group(self):
        make_etc(self.folder, with_group=False)
        run = self.run_helper(USERS["alice"])
        self.assertEqual(run.returncode, 1)
        self.assertIn("the group horavell does not exist", run.stderr)


class AsAPlainUser(unittest.TestCase):
    """Run directly by a user, who may set PKEXEC_UID to anything: it refuses before it looks
    at any user or group."""

    def test_refuses(self):
        command = [HELPER]
        if os.geteuid() == 0:
            command = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", HELPER]
        for caller in ("65534", "0", "1"):
            with self.subTest(caller=caller):
                run = subprocess.run(command, env={"PKEXEC_UID": caller}, capture_output=True,
                                     text=True, timeout=30)
                self.assertEqual(run.returncode, 1)
                self.assertIn("runs only through pkexec", run.stderr)


def main():
    global HELPER
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--helper", required=True)
    args, rest = parser.parse_known_args()
    HELPER = str(Path(args.helper).resolve())
    unittest.main(argv=[sys.argv[0], "-v", *rest])


if __name__ == "__main__":
    main()
