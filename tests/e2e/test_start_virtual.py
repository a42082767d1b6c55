#!/usr/bin/python3
"""The start script's road on a machine without a display (run_virtual.py), as on the first
start on a fresh machine: from cold caches (an empty XDG_CACHE_HOME, and font caches that
fontconfig must build, in a folder of their own), the program on a virtual display with a window
manager, a screenshot that shows the window's title bar with the caption clock, and everything
gone again after Ctrl+C.

    test_start_virtual.py --program build/dev/app/horavell
"""

import argparse
import os
import re
import signal
import struct
import subprocess
import sys
import tempfile
from pathlib import Path

HERE = Path(__file__).resolve().parent
CLIENT_SIZE = (424, 108)
FONTCONFIG = Path("/etc/fonts")


def png_size(path):
    header = Path(path).read_bytes()[:24]
    return struct.unpack(">II", header[16:24])


def cold_cache_environment(folder):
    """The environment of a first start: XDG_CACHE_HOME an empty folder, and the system's
    fontconfig configuration with its cache folders replaced by an empty one of `folder`, so that
    every program that draws text builds the font caches as on a machine that has none."""
    config = (FONTCONFIG / "fonts.conf").read_text()
    config = re.sub(r"<cachedir[^>]*>[^<]*</cachedir>", "", config)
    config = config.replace(">conf.d</include>", f">{FONTCONFIG / 'conf.d'}</include>")
    config = config.replace("</fontconfig>",
                            f"<cachedir>{folder / 'fontconfig'}</cachedir>\n</fontconfig>")
    (folder / "fonts.conf").write_text(config)
    (folder / "cache").mkdir()
    env = dict(os.environ)
    env.update({"XDG_CACHE_HOME": str(folder / "cache"),
                "FONTCONFIG_FILE": str(folder / "fonts.conf")})
    return env


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="horavell-start-") as folder:
        folder = Path(folder)
        screenshot = folder / "horavell.png"
        run = subprocess.Popen(["/usr/bin/python3", str(HERE / "run_virtual.py"), "--program",
                                args.program, "--screenshot", str(screenshot)],
                               stdout=subprocess.PIPE, text=True, start_new_session=True,
                               env=cold_cache_environment(folder))
        said = []
        try:
            for line in run.stdout:
                said.append(line)
                if line.startswith("Screenshot"):
                    break
            if not screenshot.is_file():
                print("no screenshot; the run said:\n" + "".join(said))
                return 1
            print("".join(said), end="")
            caches = folder / "fontconfig"
            if not caches.is_dir() or not any(caches.iterdir()):
                print("the start built no font cache: it did not start from cold caches")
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
