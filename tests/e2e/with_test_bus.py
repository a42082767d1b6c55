#!/usr/bin/python3
"""Runs a command with DBUS_SYSTEM_BUS_ADDRESS pointed at a private bus that carries the test
time service, and ends the bus afterwards; exits with the command's exit code.

    with_test_bus.py [--no-service] -- COMMAND [ARGUMENTS...]
"""

import argparse
import subprocess
import sys

from testbus import TestBus


def main():
    parser = argparse.ArgumentParser(usage=__doc__.splitlines()[-1].strip())
    parser.add_argument("--no-service", action="store_true",
                        help="the bus has nobody serving org.freedesktop.timedate1")
    parser.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    command = args.command[1:] if args.command[:1] == ["--"] else args.command
    if not command:
        parser.error("no command given")
    bus = TestBus(serve=not args.no_service)
    try:
        with bus:
            return subprocess.call(command, env=bus.environment())
    finally:
        bus.remove()


if __name__ == "__main__":
    sys.exit(main())
