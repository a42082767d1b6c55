#!/usr/bin/env python3
"""Runs the Windows program end to end under Wine: a virtual desktop with the trayer tray host
(tests/e2e/desktop.py), a Wine prefix of the end-to-end run's own, and the driver
(E2eDriver.cpp) working Horavell-e2e.exe scenario by scenario. The screenshots the driver asks
for are taken here with ImageMagick's import and checked for their size and content.

The program runs on its recording clock (E2eClock.cpp), and the clock service's end-to-end build
(HoravellClock-e2e.exe, E2eClockMover.cpp) records the moves it grants: no scenario sets the
system's clock. The clock service scenario installs that build in the prefix, as `sc create`
does, for the driver's run only; the driver, a process of the prefix's user, keeps Wine's service
manager up meanwhile."""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "e2e"))
from desktop import VirtualDesktop, missing_tools  # noqa: E402

SCENARIOS = ("first-run", "catch-up", "refused", "minimize-on-run", "auto-closedown",
             "time-checks", "time-server", "clock-service", "nights-off")
# The fake time servers of the time-server scenario (tests/e2e/sntpserver.py, on 127.0.0.1
# only), by the name the driver finds each under in "time-servers.ini" beside the program.
TIME_SERVERS = {"good": ["--behaviour", "good", "--ahead-ms", "2500"],
                "kiss": ["--behaviour", "kiss"]}


def windows_path(path):
    """A Linux path as Wine's drive Z: shows it."""
    return "Z:" + str(path).replace("/", "\\")


def pixel(image, x, y):
    """The colour at (x, y) of an image file, as "rrggbb"."""
    out = subprocess.run(["convert", str(image), "-format", f"%[hex:p{{{x},{y}}}]", "info:"],
                         capture_output=True, text=True, check=True).stdout.strip()
    return out[:6].lower()


def close(a, b, tolerance=8):
    return all(abs(int(a[i:i + 2], 16) - int(b[i:i + 2], 16)) <= tolerance for i in (0, 2, 4))


def take_screenshots(desktop, shots, problems):
    """Answers the driver's screenshot requests that are waiting; returns how many."""
    taken = 0
    for request in sorted(shots.glob("*.request")):
        name = request.name[:-len(".request")]
        lines = request.read_text().split("\n")
        x, y, width, height = (int(v) for v in lines[0].split())
        image = shots / f"{name}.png"
        desktop.run("import", "-window", "root", "-crop", f"{width}x{height}+{x}+{y}",
                    "+repage", str(image))
        size = desktop.run("identify", "-format", "%w %h", str(image)).split()
        if [int(v) for v in size] != [width, height]:
            problems.append(f"{name}: the screenshot is {size}, the window {width} x {height}")
        colours = int(desktop.run("identify", "-format", "%k", str(image)))
        # The desktop itself may be as good as empty; a window of the program never is.
        if colours < 3 and "desktop" not in lines:
            problems.append(f"{name}: only {colours} colours, the window is not drawn")
        for line in lines[1:]:
            if not line.strip() or line == "desktop":
                continue
            if line.startswith("tray-icons "):
                # Wine docks each icon as a window with a child, so only none or some counts.
                wanted = int(line.split()[1]) > 0
                # The tray host docks and undocks its icons a moment after the shell's request.
                deadline = time.monotonic() + 5
                while bool(desktop.tray_icons()) != wanted and time.monotonic() < deadline:
                    time.sleep(0.2)
                if bool(desktop.tray_icons()) != wanted:
                    problems.append(f"{name}: the icon is {'not ' if wanted else ''}docked in "
                                    "the tray host")
                continue
            if line.startswith("same "):
                x1, y1, x2, y2 = (int(v) for v in line.split()[1:])
                first, second = pixel(image, x1, y1), pixel(image, x2, y2)
                if first != second:
                    problems.append(f"{name}: {first} at {x1}, {y1} but {second} at {x2}, {y2}")
                continue
            sx, sy, expected = line.split()
            found = pixel(image, int(sx), int(sy))
            if not close(found, expected):
                problems.append(f"{name}: {found} at {sx}, {sy} where {expected} was expected")
        request.unlink()
        (shots / f"{name}.done").touch()
        print(f"screenshot {name}: {width} x {height}, {colours} colours", flush=True)
        taken += 1
    return taken


# The checks the drivers skipped: (scenario, why).
SKIPS = []


def start_time_servers(folder):
    """Starts the fake time servers and writes their addresses for the driver; returns them."""
    servers, lines = [], ["[Servers]"]
    for name, arguments in TIME_SERVERS.items():
        server = subprocess.Popen([sys.executable, str(HERE.parent / "e2e" / "sntpserver.py")]
                                  + arguments, stdout=subprocess.PIPE, text=True)
        servers.append(server)
        lines.append(f"{name}=127.0.0.1:{server.stdout.readline().strip()}")
    (folder / "time-servers.ini").write_text("\r\n".join(lines) + "\r\n")
    return servers


def run_scenario(desktop, env, args, scenario):
    prefix = Path(env["WINEPREFIX"])
    folder = prefix / "drive_c" / "horavell-e2e" / scenario
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir(parents=True)
    shutil.copy(args.program, folder / "Horavell-e2e.exe")
    if args.service:
        shutil.copy(args.service, folder / "HoravellClock-e2e.exe")
    shots = Path(args.artifacts) / scenario
    shutil.rmtree(shots, ignore_errors=True)
    shots.mkdir(parents=True)
    problems = []
    servers = start_time_servers(folder) if scenario == "time-server" else []
    started = time.monotonic()
    # The driver's output goes to a file, not a pipe: Wine's server and its system processes,
    # which the driver's Wine starts, keep the driver's standard output open after it ends, and
    # reading a pipe to its end would wait for them with no limit.
    output = tempfile.TemporaryFile(mode="w+")
    driver = subprocess.Popen(
        [str(HERE / "wine-run.sh"), args.driver, scenario, f"C:\\horavell-e2e\\{scenario}",
         windows_path(shots)],
        env=env, stdout=output, stderr=subprocess.STDOUT, text=True)
    while driver.poll() is None:
        take_screenshots(desktop, shots, problems)
        if time.monotonic() - started > 180:
            driver.kill()
            problems.append("the driver did not finish in 180 s")
            break
        time.sleep(0.1)
    driver.wait()
    for server in servers:
        server.kill()
        server.wait()
    # The next scenario starts on a server of its own: this one ends a moment after its last
    # program, within a limit.
    try:
        subprocess.run(["wineserver", "-w"], env=env, check=False, timeout=60)
    except subprocess.TimeoutExpired:
        subprocess.run(["wineserver", "-k"], env=env, check=False)
        problems.append("Wine's server did not end within 60 s of the driver")
    output.seek(0)
    text = output.read()
    print(text, end="", flush=True)
    # A check the driver cannot make here (one that only Windows can show) is a skip, counted as
    # such in the run's summary.
    for line in text.splitlines():
        if line.startswith("skip "):
            SKIPS.append((scenario, line[len("skip "):]))
    output.close()
    for problem in problems:
        print(f"FAIL {problem}", flush=True)
    return driver.returncode == 0 and not problems


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--program", help="Horavell-e2e.exe")
    parser.add_argument("--driver", help="the driver, e2e_driver.exe")
    parser.add_argument("--service", help="the clock service's end-to-end build, "
                                          "HoravellClock-e2e.exe")
    parser.add_argument("--unit", help="instead of the scenarios: a test executable that needs "
                                       "the desktop (the Win32 backend's tests)")
    parser.add_argument("--prefix", required=True, help="the Wine prefix of the run")
    parser.add_argument("--artifacts", help="where the screenshots go")
    parser.add_argument("scenarios", nargs="*", default=SCENARIOS)
    args = parser.parse_args()
    if not args.unit and not (args.program and args.driver and args.artifacts and args.service):
        parser.error("the scenarios need --program, --driver, --service and --artifacts")
    missing = missing_tools() + [t for t in ("wine", "wineserver", "convert")
                                 if shutil.which(t) is None]
    if missing:
        print(f"missing tools: {' '.join(missing)}", file=sys.stderr)
        return 1

    env = dict(os.environ, WINEPREFIX=args.prefix)
    subprocess.run([str(HERE / "wine-prefix.sh"), "ensure"], env=env, check=True)
    ok = True
    with VirtualDesktop() as desktop:
        env = desktop.environment(env)
        # Wine's desktop process, which hosts the tray icons, belongs to the display of the
        # first program that starts in the prefix: a fresh server starts it on this one.
        subprocess.run(["wineserver", "-k"], env=env, check=False)
        subprocess.run(["wineserver", "-w"], env=env, check=False)
        # A clock service left registered by an interrupted run would start with the prefix and
        # take every scenario's postings.
        subprocess.run(["wine", "sc", "delete", "HoravellClock"], env=env, check=False,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
        try:
            if args.unit:
                ok = subprocess.run([str(HERE / "wine-run.sh"), args.unit], env=env).returncode == 0
            else:
                for scenario in args.scenarios:
                    print(f"---- {scenario}", flush=True)
                    ok = run_scenario(desktop, env, args, scenario) and ok
        finally:
            subprocess.run(["wineserver", "-k"], env=env, check=False)
    print("end-to-end: " + ("passed" if ok else "FAILED"), flush=True)
    if not args.unit:
        # In the form scripts/ctest_tally.py reads: each scenario a case, each skip with its why.
        for scenario, why in SKIPS:
            print(f"{scenario} (win32_e2e) ... skipped '{why}'")
        failed = 0 if ok else 1
        print(f"Ran {len(args.scenarios) + len(SKIPS)} tests in 0s")
        print("OK" if ok else "FAILED", f"(failures={failed}, skipped={len(SKIPS)})")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
