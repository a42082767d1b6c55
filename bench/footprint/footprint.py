#!/usr/bin/python3
"""What the running Linux program costs, against the least a Qt tray program can be: both on
one virtual desktop (Xvfb with the trayer tray host), the program's clock set only through the
test time service on a private bus (never the machine's clock). For each: the time from start
to the first caption tick, the resident memory after the idle time, and the CPU time used
over the idle time, with the program's figure as a ratio to the baseline's.

    footprint.py --program build/release/app/horavell \\
                 --baseline build/release/bench/baseline/bench_tray_baseline [--idle 60]
"""

import argparse
import shutil
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tests" / "e2e"))

from desktop import ProgramRun, VirtualDesktop, missing_tools  # noqa: E402
from testbus import TestBus  # noqa: E402


class BaselineRun(ProgramRun):
    """The baseline, run as the program is; its caption clock reads "Baseline - 09:05:07 "."""

    CAPTION_CLOCK = r"^Baseline - [0-9]{2}:[0-9]{2}:[0-9]{2} $"


def cpu_ns(pid):
    """The CPU time a process has used, to the nanosecond (the scheduler's own account)."""
    with open(f"/proc/{pid}/schedstat", encoding="ascii") as schedstat:
        return int(schedstat.read().split()[0])


def private_kib(pid):
    """The resident memory that is the process's own, not shared with other processes."""
    with open(f"/proc/{pid}/smaps_rollup", encoding="ascii") as rollup:
        return sum(int(line.split()[1]) for line in rollup
                   if line.startswith(("Private_Clean:", "Private_Dirty:")))


def measure(run, idle):
    """Starts `run`, waits for its first caption tick, lets it tick for `idle` seconds and
    returns (seconds to the first tick, resident KiB at the end, of it private KiB, CPU seconds
    over the idle)."""
    with run:
        _, startup = run.first_tick(timeout=30)
        cpu_before = cpu_ns(run.pid)
        time.sleep(idle)
        if run.process.poll() is not None:
            raise RuntimeError(f"{run.program} ended early:\n{run.errors()}")
        cpu = (cpu_ns(run.pid) - cpu_before) / 1e9
        return startup, run.resident_kib(), private_kib(run.pid), cpu


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True, help="the horavell executable")
    parser.add_argument("--baseline", required=True, help="the bench_tray_baseline executable")
    parser.add_argument("--idle", type=float, default=60, help="seconds of idle ticking")
    args = parser.parse_args()
    missing = missing_tools()
    if missing:
        sys.exit(f"footprint.py needs {', '.join(missing)} (scripts/setup.sh installs them)")

    folder = Path(tempfile.mkdtemp(prefix="horavell-footprint-"))
    try:
        with VirtualDesktop() as desktop, TestBus(folder / "bus") as bus:
            # One after the other on the same desktop, so that neither competes for the CPU.
            baseline = measure(BaselineRun(args.baseline, desktop, bus, folder / "baseline"),
                               args.idle)
            program = measure(ProgramRun(args.program, desktop, bus, folder / "config"),
                              args.idle)
            postings = len(bus.calls())
    finally:
        shutil.rmtree(folder, ignore_errors=True)

    print(f"Horavell footprint on Xvfb with trayer, {args.idle:.0f} s of idle ticking each")
    print(f"  {'':38}{'baseline':>12}{'horavell':>12}{'ratio':>8}")
    rows = (("start to the first caption tick, s", 0, "{:.3f}"),
            (f"resident memory after {args.idle:.0f} s, KiB", 1, "{:d}"),
            ("  of it the process's own, KiB", 2, "{:d}"),
            (f"CPU time over {args.idle:.0f} s of ticking, s", 3, "{:.4f}"))
    for label, index, form in rows:
        ratio = program[index] / baseline[index] if baseline[index] else float("nan")
        print(f"  {label:38}{form.format(baseline[index]):>12}{form.format(program[index]):>12}"
              f"{ratio:>8.3f}")
    print(f"  (the program posted {postings} time(s) to the test time service meanwhile)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
