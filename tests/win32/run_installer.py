#!/usr/bin/env python3
"""The Windows installer under Wine, as a user meets it: its pages, one screenshot each, clicked
through as a user does; a silent install into a fresh prefix of the test's own, the files, the
Start menu shortcut, the log-on entry and the uninstall entry it leaves, and the clock service's
part; the installed program started from its folder, with Help... opening the manual beside it
in a stand-in for the desktop's browser; then the silent uninstall and what it leaves behind.
A second install with the log-on entry and the clock service turned off goes into a folder of
the test's choosing and leaves nothing after its uninstall; a third is uninstalled as a user
does it, answering Yes to removing the settings file. The portable zip's contents are listed.

Under Wine every process may write where an administrator may, so setup's elevated part runs
without a prompt; but Wine's service manager cannot trim a service's rights, so the service's
own install refuses (ERROR_INVALID_LEVEL, 124) and the test checks that it then leaves nothing
behind. The clock service at work is tested by run_e2e.py, installed as `sc create` does.

The installer under test is the one around Horavell-e2e.exe and HoravellClock-e2e.exe, whose
clocks only record what they are asked to set: no step here sets the system's clock, and neither
the plain Horavell.exe nor HoravellClock.exe is ever run."""

import argparse
import os
import shutil
import subprocess
import sys
import time
import zipfile
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "e2e"))
from desktop import VirtualDesktop, missing_tools  # noqa: E402

PROGRAM = "Horavell-e2e.exe"
UNINSTALL_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Horavell"
SERVICE_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\HoravellClock"
SERVICE_REGISTRATION = r"HKLM\System\CurrentControlSet\Services\HoravellClock"
RUN_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Run"

failures = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what, flush=True)
    if not condition:
        failures.append(what)
    return condition


class Prefix:
    """The test's Wine prefix, made afresh, on the virtual desktop's display."""

    def __init__(self, path, env):
        self.path = Path(path)
        self.env = dict(env, WINEPREFIX=str(self.path))

    def wine(self, *args, timeout=120):
        return subprocess.run(["wine", *args], env=self.env, capture_output=True, text=True,
                              timeout=timeout)

    def unix(self, windows_path):
        out = subprocess.run(["winepath", "-u", windows_path], env=self.env, capture_output=True,
                             text=True, check=True).stdout.strip()
        return Path(out)

    def windows(self, unix_path):
        return subprocess.run(["winepath", "-w", str(unix_path)], env=self.env,
                              capture_output=True, text=True, check=True).stdout.strip()

    def folder(self, variable):
        """A folder of the prefix's user, e.g. LOCALAPPDATA, as a Linux path."""
        out = self.wine("cmd", "/c", f"echo %{variable}%").stdout.strip()
        return self.unix(out)

    def reg_value(self, key, name):
        """A value's data as `reg query` shows it, or None when the key or value is missing."""
        result = self.wine("reg", "query", key, "/v", name)
        if result.returncode != 0:
            return None
        for line in result.stdout.splitlines():
            parts = line.strip().split(None, 2)
            if len(parts) >= 2 and parts[0] == name and parts[1].startswith("REG_"):
                return parts[2] if len(parts) == 3 else ""
        return None

    def key_exists(self, key):
        return self.wine("reg", "query", key).returncode == 0

    def register_browser(self, recorder, record):
        """The stand-in opens HTML documents in this prefix: it writes down each one."""
        command = f'"{self.windows(recorder)}" "{self.windows(record)}" "%1"'
        escaped = command.replace("\\", "\\\\").replace('"', '\\"')
        reg = self.path / "horavell-browser.reg"
        reg.write_text("REGEDIT4\n\n"
                       "[HKEY_CLASSES_ROOT\\.html]\n@=\"HoravellTest.Document\"\n\n"
                       "[HKEY_CLASSES_ROOT\\HoravellTest.Document\\shell\\open\\command]\n"
                       f"@=\"{escaped}\"\n")
        return self.wine("regedit", "/S", self.windows(reg)).returncode == 0


def wait_until(condition, timeout):
    deadline = time.monotonic() + timeout
    while not condition():
        if time.monotonic() > deadline:
            return False
        time.sleep(0.2)
    return True


def uninstall(prefix, folder):
    """Runs the uninstaller silently. It copies itself away and starts that copy, so the run
    is over when the uninstall entry has gone."""
    prefix.wine(prefix.windows(folder / "Uninstall.exe"), "/S")
    return wait_until(lambda: not prefix.key_exists(UNINSTALL_KEY), 60)


def default_install(prefix, args, desktop, desktop_env):
    installer = prefix.windows(args.installer)
    # As over Horavell 1.0.0, whose setup gave the account the right to set the clock.
    prefix.wine("reg", "add", UNINSTALL_KEY, "/v", "ClockRightGranted", "/t", "REG_DWORD",
                "/d", "1", "/f")
    result = prefix.wine(installer, "/S", timeout=180)
    check(result.returncode == 0, f"the silent install ends with code 0 ({result.returncode})")

    folder = prefix.folder("LOCALAPPDATA") / "Programs" / "Horavell"
    installed = sorted(str(p.relative_to(folder)) for p in folder.rglob("*") if p.is_file())
    check(installed == sorted([PROGRAM, "License.txt", "Uninstall.exe", "manual/index.html"]),
          f"the user's Programs\\Horavell holds the program, the manual, the licence and the "
          f"uninstaller: {installed}")
    check(not (folder / "HoravellClockRight.exe").exists(),
          "the helper that gives the right is not left in the program's folder")

    menu = prefix.folder("APPDATA") / "Microsoft" / "Windows" / "Start Menu" / "Programs"
    shortcut = menu / "Horavell.lnk"
    check(shortcut.is_file() and PROGRAM.encode() in shortcut.read_bytes(),
          "the Start menu has a Horavell shortcut to the program")
    exe = prefix.windows(folder / PROGRAM)
    check(prefix.reg_value(RUN_KEY, "Horavell") == f'"{exe}"',
          "Horavell starts at log-on: the Run entry names the installed program")
    check(prefix.reg_value(UNINSTALL_KEY, "DisplayVersion") == "1.0.0" and
          prefix.reg_value(UNINSTALL_KEY, "UninstallString") ==
          f'"{prefix.windows(folder / "Uninstall.exe")}"',
          "the uninstall entry names version 1.0.0 and the uninstaller")
    check_service_part_left_nothing(prefix)
    check(prefix.reg_value(UNINSTALL_KEY, "ClockRightGranted") == "0x1",
          "without the service, the right 1.0.0 gave stays, and so does the note of it")

    record = prefix.path / "drive_c" / "users" / "Public" / "opened.txt"
    record.parent.mkdir(parents=True, exist_ok=True)
    check(prefix.register_browser(args.recorder, record), "the stand-in browser is registered")
    env = dict(desktop_env, HORAVELL_E2E_OPENED=prefix.windows(record))
    driver = subprocess.run([str(HERE / "wine-run.sh"), args.driver, "installed-help",
                             prefix.windows(folder), prefix.windows(args.artifacts)],
                            env=env, capture_output=True, text=True, timeout=180)
    print(driver.stdout, end="", flush=True)
    check(driver.returncode == 0, "the installed program opens its manual from Help...")
    check((folder / "Horavell.ini").is_file(), "and keeps its settings in its installed folder")

    running = subprocess.Popen(["wine", exe], env=prefix.env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    if check(wait_until(lambda: desktop.visible("^Horavell"), 20), "the installed program runs"):
        stamp = (folder / PROGRAM).stat().st_mtime_ns
        refused = prefix.wine(installer, "/S", timeout=180)
        check(refused.returncode != 0 and (folder / PROGRAM).stat().st_mtime_ns == stamp,
              f"a silent install while it runs stops without touching it ({refused.returncode})")
    prefix.wine("taskkill", "/f", "/im", PROGRAM)
    running.wait(30)

    settings = (folder / "Horavell.ini").read_bytes() if (folder / "Horavell.ini").is_file() else b""
    again = prefix.wine(installer, "/S", timeout=180)
    check(again.returncode == 0 and (folder / "Horavell.ini").read_bytes() == settings,
          "installing again over it keeps the settings file as it was")

    check(uninstall(prefix, folder), "the silent uninstall removes the uninstall entry")
    left = sorted(str(p.relative_to(folder)) for p in folder.rglob("*")) if folder.exists() else []
    check(left == ["Horavell.ini"], f"it keeps only the settings file: {left}")
    check(not shortcut.exists(), "the Start menu shortcut is gone")
    check(prefix.reg_value(RUN_KEY, "Horavell") is None, "the log-on entry is gone")


def check_service_part_left_nothing(prefix):
    """Setup's elevated part ran and the service's install refused under Wine: nothing of the
    service may stay."""
    service_dir = prefix.folder("ProgramFiles") / "Horavell Clock"
    left = sorted(p.name for p in service_dir.iterdir()) if service_dir.exists() else []
    check(left == [], f"the refused service install leaves no folder under Program Files: {left}")
    check(not prefix.key_exists(SERVICE_REGISTRATION) and not prefix.key_exists(SERVICE_KEY),
          "nor a service, nor its entry in the list of installed programs")


def pages(prefix, args, desktop, artifacts):
    """Setup as a user clicks through it, one screenshot of each page: welcome, licence,
    components, folder, the clock service's message during the install, finish."""
    running = subprocess.Popen(["wine", prefix.windows(args.installer)], env=prefix.env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    shown = []
    main = []
    if not wait_until(lambda: main.extend(desktop.visible("^Horavell Setup")) or main, 30):
        check(False, "setup shows its window")
        running.kill()
        return
    window = main[0]
    # The progress page goes on to the finish page by itself once the install is over.
    for page in ("welcome", "licence", "components", "folder", "finish"):
        if page == "finish":
            # The clock service's install refuses under Wine: setup says so in a box of its own.
            boxes = []
            if wait_until(lambda: boxes.extend(w for w in desktop.visible("^Horavell Setup")
                                               if w != window) or boxes, 30):
                time.sleep(1)
                desktop.screenshot(boxes[0], str(artifacts / "setup-service-message.png"))
                shown.append("service-message")
                desktop.focus(boxes[0])
                desktop.keys("Return")
                wait_until(lambda: boxes[0] not in desktop.visible("^Horavell Setup"), 10)
        # The page's contents settle a moment after it shows.
        time.sleep(1.5)
        if window not in desktop.visible("^Horavell Setup"):
            break
        desktop.screenshot(window, str(artifacts / f"setup-{page}.png"))
        shown.append(page)
        desktop.focus(window)
        desktop.keys("Return")
    running.wait(60)
    check(shown == ["welcome", "licence", "components", "folder", "service-message", "finish"],
          f"setup's pages, each a screenshot in {artifacts}: {shown}")
    folder = prefix.folder("LOCALAPPDATA") / "Programs" / "Horavell"
    check((folder / PROGRAM).is_file(), "clicked through, setup installed the program")
    check(uninstall(prefix, folder), "and its silent uninstall ends")


def uninstall_answering_yes(prefix, args, desktop):
    """The uninstaller as a user meets it: Uninstall on its page, then the question about the
    settings file, answered Yes."""
    prefix.wine(prefix.windows(args.installer), "/S", "/NOLOGON", "/NOSERVICE", timeout=180)
    folder = prefix.folder("LOCALAPPDATA") / "Programs" / "Horavell"
    (folder / "Horavell.ini").write_text("[DateTime]\r\nTweak millisecs=12.7\r\n")
    subprocess.Popen(["wine", prefix.windows(folder / "Uninstall.exe")], env=prefix.env,
                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def windows():
        return desktop.visible("^Horavell Uninstall")

    first = []
    check(wait_until(lambda: first.extend(windows()) or first, 30),
          "the uninstaller shows its page")
    if not first:
        return
    desktop.focus(first[0])
    desktop.keys("Return")
    question = []
    asked = wait_until(lambda: question.extend(w for w in windows() if w not in first)
                       or question, 30)
    check(asked, "it asks before removing the settings file")
    if asked:
        desktop.focus(question[0])
        desktop.keys("y")
    check(wait_until(lambda: not prefix.key_exists(UNINSTALL_KEY), 60),
          "the uninstall ends after the answer")
    check(wait_until(lambda: not folder.exists(), 10),
          "Yes removes the settings file and with it the folder")
    for window in windows():
        desktop.focus(window)
        desktop.keys("Return")


def portable_zip(zip_path):
    with zipfile.ZipFile(zip_path) as archive:
        names = sorted(archive.namelist())
        readme = archive.read("Horavell/ReadMe.txt").decode("ascii")
    check(names == ["Horavell/", "Horavell/Horavell.exe", "Horavell/License.txt",
                    "Horavell/ReadMe.txt", "Horavell/manual/", "Horavell/manual/index.html"],
          f"the zip holds Horavell.exe, the manual, the read-me and the licence: {names}")
    check(Path(zip_path).name == "Horavell-1.0.0-win32.zip" and "Horavell 1.0.0" in readme,
          "the zip and its read-me name version 1.0.0")


def chosen_folder_without_options(prefix, args):
    folder = prefix.path / "drive_c" / "Tools" / "Horavell Clock"
    # The installer takes the rest of its command line after /D= as the folder, unquoted, as
    # Windows users type it: the words are handed over as they stand.
    result = prefix.wine(prefix.windows(args.installer), "/S", "/NOLOGON", "/NOSERVICE",
                         *("/D=" + prefix.windows(folder)).split(" "), timeout=180)
    check(result.returncode == 0 and (folder / PROGRAM).is_file(),
          "/D= installs into a folder of the user's choice, with a blank in its name")
    check(prefix.reg_value(RUN_KEY, "Horavell") is None, "/NOLOGON leaves no log-on entry")
    check(not (prefix.folder("ProgramFiles") / "Horavell Clock").exists(),
          "/NOSERVICE leaves the clock service out")
    check(uninstall(prefix, folder) and not folder.exists(),
          "the uninstall of a copy that never ran leaves no folder")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--installer", required=True, help="Horavell-e2e-VERSION-setup.exe")
    parser.add_argument("--driver", required=True, help="the end-to-end driver, e2e_driver.exe")
    parser.add_argument("--recorder", required=True, help="the stand-in browser, open_recorder.exe")
    parser.add_argument("--prefix", required=True, help="the Wine prefix of the run, made afresh")
    parser.add_argument("--artifacts", required=True, help="where the driver's files go")
    parser.add_argument("--zip", required=True, help="the portable zip, Horavell-VERSION-win32.zip")
    args = parser.parse_args()
    # Only the installer of the recording program may be run here.
    if "-e2e-" not in Path(args.installer).name:
        print(f"{args.installer}: not the installer of {PROGRAM}; refusing to run it",
              file=sys.stderr)
        return 2
    missing = missing_tools() + [t for t in ("wine", "wineserver", "winepath")
                                 if shutil.which(t) is None]
    if missing:
        print(f"missing tools: {' '.join(missing)}", file=sys.stderr)
        return 1
    shutil.rmtree(args.prefix, ignore_errors=True)
    Path(args.prefix + ".lock").unlink(missing_ok=True)
    shutil.rmtree(args.artifacts, ignore_errors=True)
    Path(args.artifacts).mkdir(parents=True)

    with VirtualDesktop() as desktop:
        env = desktop.environment(dict(os.environ, WINEPREFIX=args.prefix))
        subprocess.run([str(HERE / "wine-prefix.sh"), "ensure"], env=env, check=True)
        # Wine's desktop process, which hosts the tray icons, belongs to the display of the
        # first program that starts in the prefix: a fresh server starts it on this one.
        subprocess.run(["wineserver", "-k"], env=env, check=False)
        subprocess.run(["wineserver", "-w"], env=env, check=False)
        # One server and one set of Wine's system processes for the whole run, detached from
        # this script's pipes: each of the many short Wine commands would otherwise start them
        # again, and the first would hand them the pipe its output is read from.
        subprocess.run([str(HERE / "wine-prefix.sh"), "up"], env=env, check=True)
        prefix = Prefix(args.prefix, env)
        try:
            print("---- setup's pages", flush=True)
            pages(prefix, args, desktop, Path(args.artifacts))
            print("---- the default install", flush=True)
            default_install(prefix, args, desktop, env)
            print("---- a chosen folder, no log-on entry, no right", flush=True)
            chosen_folder_without_options(prefix, args)
            print("---- the uninstaller's question about the settings file", flush=True)
            uninstall_answering_yes(prefix, args, desktop)
            print("---- the portable zip", flush=True)
            portable_zip(args.zip)
        finally:
            subprocess.run(["wineserver", "-k"], env=env, check=False)
    print(f"installer: {'passed' if not failures else f'{len(failures)} FAILED'}", flush=True)
    return 0 if not failures else 1


if __name__ == "__main__":
    sys.exit(main())
