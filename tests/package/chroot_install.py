#!/usr/bin/python3
"""The .deb installed, upgraded, removed and purged in a fresh Debian 12 chroot, as piuparts
would, and its polkit rule asked of the real polkitd there.

    chroot_install.py --deb build/release/horavell_1.0.0_amd64.deb [--cache DIR]
                      [--simulated-session]

The chroot is a minimal Debian 12 made by debootstrap (kept as a tar file in --cache, so that
later runs only unpack it), in a temporary folder. Everything runs inside a mount and PID
namespace of its own, so that /proc of the chroot, its D-Bus system bus and its polkitd end
with the run; nothing of this machine's own system (its users, groups, bus or polkit) is used.

Checked: the install makes the group "horavell" and says how to join it; the rule and the
helper are in place; polkitd of the chroot says no for a member of the group outside any login
session, and for a user outside the group; an upgrade keeps the group and its members; a remove
keeps the group and takes the files; a purge removes the group and leaves no file of the
package behind (the chroot's files are compared with those before the install).

polkitd finds a process's login session from its cgroup, which only systemd-logind's real
sessions have. --simulated-session makes one: it puts the checked processes in cgroups of their
own named as logind names a session's, below a folder of this run in the cgroup2 hierarchy, in
a cgroup namespace, and writes the session records that logind would into the chroot's /run.
polkitd then says yes for a member of the group in an active local session and no for a user
outside it. It changes the machine's cgroup tree for the run (and removes what it made), so it
is not part of the test suite.

Prints one line per check and a last line "chroot: N passed, N failed, N skipped"; the exit
status is non-zero when a check failed.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

MIRROR = "http://deb.debian.org/debian"
GROUP = "horavell"
USERS = {"alice": 4201, "bob": 4202}
ACTION = "org.freedesktop.timedate1.set-time"
RULE = "usr/share/polkit-1/rules.d/49-horavell.rules"
HELPER = "usr/libexec/horavell/horavell-join-group"
# What changes in a chroot as packages come and go, beside the package's own files.
UNTRACKED = ("proc", "sys", "dev", "run", "tmp", "var/cache", "var/lib/apt", "var/lib/dpkg",
             "var/log", "var/lib/systemd", "etc/ld.so.cache")


class Checks:
    def __init__(self):
        self.passed = self.failed = self.skipped = 0

    def check(self, name, passed, detail=""):
        if passed:
            self.passed += 1
        else:
            self.failed += 1
        print(f"{'ok  ' if passed else 'FAIL'} {name}{': ' + detail if detail and not passed else ''}",
              flush=True)

    def skip(self, name, why):
        self.skipped += 1
        print(f"skip {name}: {why}", flush=True)

    def summary(self):
        print(f"chroot: {self.passed} passed, {self.failed} failed, {self.skipped} skipped")
        return 1 if self.failed else 0


def run(command, **kwargs):
    return subprocess.run(command, capture_output=True, text=True, **kwargs)


class Chroot:
    def __init__(self, root):
        self.root = Path(root)

    def run(self, *command, user=None, env=None):
        prefix = ["chroot", str(self.root)]
        if user:
            prefix += ["setpriv", f"--reuid={user}", f"--regid={user}", "--init-groups"]
        environment = {"PATH": "/usr/sbin:/usr/bin:/sbin:/bin", "LC_ALL": "C.UTF-8",
                       "DEBIAN_FRONTEND": "noninteractive"}
        environment.update(env or {})
        return run(prefix + list(command), env=environment, timeout=900)

    def files(self):
        found = set()
        for path in self.root.rglob("*"):
            relative = path.relative_to(self.root).as_posix()
            if not relative.startswith(UNTRACKED):
                found.add(relative)
        return found

    def group_line(self):
        for line in (self.root / "etc/group").read_text().splitlines():
            if line.split(":")[0] == GROUP:
                return line
        return None


def base_tar(cache):
    """The cached minimal Debian 12, made with debootstrap the first time."""
    tar = Path(cache) / "bookworm-minbase.tar"
    if tar.exists():
        return tar
    Path(cache).mkdir(parents=True, exist_ok=True)
    with tempfile.TemporaryDirectory(prefix="horavell-debootstrap-") as folder:
        made = run(["debootstrap", "--variant=minbase", "bookworm", folder, MIRROR], timeout=1800)
        if made.returncode != 0:
            raise RuntimeError("debootstrap failed:\n" + made.stdout[-2000:] + made.stderr[-2000:])
        partial = tar.with_suffix(".partial")
        subprocess.run(["tar", "-C", folder, "-cf", str(partial), "."], check=True)
        partial.rename(tar)
    return tar


def upgrade_deb(deb, folder):
    """The same package at a later version, for the upgrade."""
    tree = Path(folder) / "upgrade"
    subprocess.run(["dpkg-deb", "-R", str(deb), str(tree)], check=True)
    control = tree / "DEBIAN/control"
    lines = [f"{line}+1" if line.startswith("Version: ") else line
             for line in control.read_text().splitlines()]
    control.write_text("\n".join(lines) + "\n")
    later = Path(folder) / "horavell-upgrade.deb"
    subprocess.run(["dpkg-deb", "--root-owner-group", "-b", str(tree), str(later)], check=True,
                   stdout=subprocess.DEVNULL)
    return later


def start_bus_and_polkit(chroot):
    """The chroot's own system bus and polkitd; both end with the PID namespace."""
    for stale in ("run/dbus/pid", "run/dbus/system_bus_socket"):
        (chroot.root / stale).unlink(missing_ok=True)
    (chroot.root / "run/dbus").mkdir(parents=True, exist_ok=True)
    chroot.run("dbus-daemon", "--system", "--fork")
    log = open(chroot.root / "tmp/polkitd.log", "w")
    subprocess.Popen(["chroot", str(chroot.root), "/usr/lib/polkit-1/polkitd", "--no-debug"],
                     stdout=log, stderr=log)
    for _ in range(300):
        owner = chroot.run("busctl", "call", "org.freedesktop.DBus", "/org/freedesktop/DBus",
                           "org.freedesktop.DBus", "NameHasOwner", "s",
                           "org.freedesktop.PolicyKit1")
        if owner.stdout.strip() == "b true":
            return True
        subprocess.run(["sleep", "0.1"])
    return False


def pkcheck(chroot, user, cgroup=None):
    """polkit's answer for a process of `user` (run in `cgroup` when given): 0 yes, 2 it would
    ask for a password, 1 no."""
    inner = f"pkcheck --action-id {ACTION} --process $$ >/dev/null 2>&1; echo $?"
    command = ["chroot", str(chroot.root), "setpriv", f"--reuid={user}", f"--regid={user}",
               "--init-groups", "sh", "-c", inner]
    if cgroup:
        command = ["sh", "-c", f'echo $$ > "{cgroup}/cgroup.procs" && exec "$@"', "sh", *command]
    answer = run(command, timeout=60)
    return int(answer.stdout.strip() or "-1")


def simulated_sessions(chroot, checks, cgroup_root):
    """Login sessions as logind records them, for the rule's yes: alice (in the group) and bob
    in active local sessions, alice also in an inactive one and in one without a seat."""
    sessions = {"c1": ("alice", True, True), "c2": ("bob", True, True),
                "c3": ("alice", False, True), "c4": ("alice", True, False)}
    run_dir = chroot.root / "run/systemd"
    (run_dir / "users").mkdir(parents=True, exist_ok=True)
    (run_dir / "sessions").mkdir(parents=True, exist_ok=True)
    expected = {"c1": 0, "c2": 2, "c3": 2, "c4": 2}
    names = {"c1": "a member of the group in an active local session",
             "c2": "a user outside the group in an active local session",
             "c3": "a member of the group in an inactive session",
             "c4": "a member of the group in a session without a seat (remote)"}
    for session, (user, active, local) in sessions.items():
        uid = USERS[user]
        (run_dir / "users" / str(uid)).write_text(
            f"NAME={user}\nSTATE={'active' if active else 'online'}\nDISPLAY={session}\n")
        seat = "SEAT=seat0\nVTNR=1\n" if local else ""
        (run_dir / "sessions" / session).write_text(
            f"UID={uid}\nUSER={user}\nACTIVE={1 if active else 0}\n"
            f"STATE={'active' if active else 'online'}\nREMOTE={0 if local else 1}\n{seat}"
            "TYPE=x11\nCLASS=user\n")
        scope = cgroup_root / f"user.slice/user-{uid}.slice/session-{session}.scope"
        scope.mkdir(parents=True, exist_ok=True)
        answer = pkcheck(chroot, user, scope)
        checks.check(f"polkit: {'yes' if expected[session] == 0 else 'no'} for {names[session]}",
                     answer == expected[session], f"pkcheck said {answer}")


def inside(args):
    """The run proper, inside the namespaces."""
    checks = Checks()
    root = Path(args.root)
    chroot = Chroot(root)
    subprocess.run(["mount", "-t", "proc", "proc", str(root / "proc")], check=True)
    cgroup_root = None
    if args.cgroup:
        cgroup_root = Path(args.cgroup)
        subprocess.run(["mount", "-t", "tmpfs", "tmpfs", str(root / "sys")], check=True)
        (root / "sys/fs/cgroup/unified").mkdir(parents=True)
        subprocess.run(["mount", "--bind", str(cgroup_root), str(root / "sys/fs/cgroup/unified")],
                       check=True)
    shutil.copy(args.deb, root / "tmp/horavell.deb")
    shutil.copy(args.upgrade, root / "tmp/horavell-upgrade.deb")

    # The package's dependencies (and polkitd, pkexec and systemd for timedated's action),
    # installed with the package once and the package purged again: the baseline.
    update = chroot.run("apt-get", "update", "-q")
    deps = chroot.run("apt-get", "install", "-y", "-q", "--no-install-recommends",
                      "/tmp/horavell.deb", "polkitd", "pkexec", "systemd")
    if update.returncode or deps.returncode:
        checks.check("apt installs the package with its dependencies", False,
                     (update.stderr + deps.stdout[-1500:] + deps.stderr[-1500:]).strip())
        return checks.summary()
    chroot.run("dpkg", "--purge", "horavell")
    for user, uid in USERS.items():
        chroot.run("useradd", "--create-home", "--uid", str(uid), user)
    before = chroot.files()

    installed = chroot.run("dpkg", "-i", "/tmp/horavell.deb")
    checks.check("dpkg -i installs the package", installed.returncode == 0, installed.stderr)
    checks.check("the install says how to join the group",
                 f"sudo adduser USER {GROUP}" in installed.stdout, installed.stdout)
    checks.check("the install makes the system group", chroot.group_line() is not None)
    group_id = int(chroot.group_line().split(":")[2]) if chroot.group_line() else -1
    checks.check("the group is a system group (id below 1000)", 0 < group_id < 1000,
                 str(group_id))
    checks.check("the polkit rule is in place", (root / RULE).is_file())
    helper = root / HELPER
    checks.check("the helper is in place, root's, not set-user-id",
                 helper.is_file() and helper.stat().st_uid == 0 and
                 not helper.stat().st_mode & 0o6000 and helper.stat().st_mode & 0o111)
    joined = chroot.run("adduser", "alice", GROUP)
    checks.check("adduser puts alice in the group", joined.returncode == 0 and
                 chroot.group_line().endswith(":alice"), joined.stderr + str(chroot.group_line()))

    if start_bus_and_polkit(chroot):
        # No login session: polkit takes neither process as local or active.
        for user, what in (("alice", "a member of the group outside any login session"),
                           ("bob", "a user outside the group")):
            answer = pkcheck(chroot, user)
            checks.check(f"polkit: no for {what}", answer in (1, 2), f"pkcheck said {answer}")
        if cgroup_root:
            simulated_sessions(chroot, checks, cgroup_root)
        else:
            checks.skip("polkit: yes for a member of the group in an active local session",
                        "needs a login session (--simulated-session, by hand)")
    else:
        checks.check("the chroot's polkitd starts", False,
                     (root / "tmp/polkitd.log").read_text()[-1500:])

    upgraded = chroot.run("dpkg", "-i", "/tmp/horavell-upgrade.deb")
    checks.check("an upgrade installs cleanly", upgraded.returncode == 0, upgraded.stderr)
    checks.check("the upgrade keeps the group and its members",
                 (chroot.group_line() or "").endswith(":alice"), str(chroot.group_line()))

    removed = chroot.run("dpkg", "-r", "horavell")
    checks.check("dpkg -r removes the package", removed.returncode == 0, removed.stderr)
    checks.check("the remove keeps the group and its members",
                 (chroot.group_line() or "").endswith(":alice"), str(chroot.group_line()))
    checks.check("the remove takes the rule and the helper",
                 not (root / RULE).exists() and not helper.exists())

    purged = chroot.run("dpkg", "--purge", "horavell")
    checks.check("dpkg --purge purges the package", purged.returncode == 0, purged.stderr)
    checks.check("the purge removes the group", chroot.group_line() is None,
                 str(chroot.group_line()))
    gshadow = (root / "etc/gshadow").read_text()
    checks.check("the purge leaves no trace of the group in gshadow",
                 not any(line.startswith(GROUP + ":") for line in gshadow.splitlines()))
    after = chroot.files()
    checks.check("the purge leaves no file behind and takes none", after == before,
                 f"left: {sorted(after - before)[:10]}, gone: {sorted(before - after)[:10]}")
    return checks.summary()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--deb", type=Path)
    parser.add_argument("--cache", type=Path, default=Path("build/chroot-cache"))
    parser.add_argument("--simulated-session", action="store_true")
    parser.add_argument("--inside", action="store_true", help=argparse.SUPPRESS)
    parser.add_argument("--root", help=argparse.SUPPRESS)
    parser.add_argument("--upgrade", help=argparse.SUPPRESS)
    parser.add_argument("--cgroup", help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.inside:
        return inside(args)

    checks = Checks()
    missing = [tool for tool in ("debootstrap", "unshare", "chroot", "dpkg-deb")
               if shutil.which(tool) is None]
    if os.geteuid() != 0 or missing:
        checks.skip("the package in a fresh Debian 12 chroot",
                    "needs root" if os.geteuid() != 0 else f"needs {', '.join(missing)}")
        return checks.summary()
    tar = base_tar(args.cache)
    with tempfile.TemporaryDirectory(prefix="horavell-chroot-") as folder:
        root = Path(folder) / "root"
        root.mkdir()
        subprocess.run(["tar", "-C", str(root), "-xf", str(tar)], check=True)
        # The base's own top folder was made private by mkdtemp, and tar gives the chroot's "/"
        # that mode: polkitd, which changes to "/" as its own user, would fail to start.
        root.chmod(0o755)
        upgrade = upgrade_deb(args.deb.resolve(), folder)
        command = [sys.executable, str(Path(__file__).resolve()), "--inside", "--root", str(root),
                   "--deb", str(args.deb.resolve()), "--upgrade", str(upgrade)]
        cgroup = None
        namespaces = ["unshare", "--mount", "--propagation", "private", "--pid", "--fork"]
        if args.simulated_session:
            cgroup = Path("/sys/fs/cgroup/unified")
            if not cgroup.is_dir():
                cgroup = Path("/sys/fs/cgroup")
            cgroup = cgroup / f"horavell-chroot-{os.getpid()}"
            cgroup.mkdir()
            command += ["--cgroup", str(cgroup)]
            # The run's own cgroup becomes the root of its cgroup namespace, where the sessions'
            # cgroups read as logind's.
            namespaces = ["sh", "-c", f'echo $$ > "{cgroup}/cgroup.procs" && exec "$@"', "sh",
                          *namespaces, "--cgroup"]
        try:
            return subprocess.run(namespaces + command).returncode
        finally:
            if cgroup:
                for made in sorted(cgroup.rglob("*"), key=lambda p: len(p.parts), reverse=True):
                    if made.is_dir():
                        made.rmdir()
                cgroup.rmdir()


if __name__ == "__main__":
    sys.exit(main())
