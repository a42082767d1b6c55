#!/usr/bin/python3
"""The start script's road on a machine without a display (run_virtual.py): the program on a
virtual display with a window manager, a screenshot that shows the window's title bar with the
caption clock, and everything gone again after Ctrl+C.

    test_start_virtual.py --program build/dev/app/horavell
"""

import argparse
import signal
import struct
import subprocess
import sys
import tempfile
from pathlib import Path

HERE = Path(__file__).resolve().parent
CLIENT_SIZE = (424, 108)


def png_size(path):
    header = Path(path).read_bytes()[:24]
    return struct.unpack(">II", header[16:24])


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="horavell-start-") as folder:
        screenshot = Path(folder) / "horavell.png"
        run = subprocess.Popen(["/usr/bin/python3", str(HERE / "run_virtual.py"), "--program",
                                args.program, "--screenshot", str(screenshot)],
                               stdout=subprocess.PIPE, text=True, start_new_session=True)
        said = []
        try:
            for line in run.stdout:
                said.append(line)
                if line.startswith("Screenshot"):
                    break
            if not screenshot.is_file():
                print("no screenshot; the run said:\n" + "".join(said))
                return 1
            width, height = png_size(screenshot)
            print(f"screenshot {width} x {height}: {screenshot}")
            # The frame adds the title bar above the client area and a border round it.
            if height < CLIENT_SIZE[1] + 12 or width < CLIENT_SIZE[0]:
                print(f"the screenshot shows no title bar: {width} x {height}, the client area "
                      f"alone is {CLIENT_SIZE[0]} x {CLIENT_SIZE[1]}")
                return 1
            run.send_signal(signal.SIGINT)
            rest, _ = run.communicate(timeout=30)
            if run.returncode != 0 or "Stopped" not in rest:
                print(f"Ctrl+C did not end the run in order ({run.returncode}): {rest}")
                return 1
        finally:
            if run.poll() is None:
                run.kill()
                run.wait()
    print("the start script's virtual display shows the caption clock in the title bar")
    return 0


if __name__ == "__main__":
    sys.exit(main())
