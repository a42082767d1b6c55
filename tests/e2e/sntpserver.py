#!/usr/bin/python3
"""A time server for the tests, on the loopback only, whose answers a test chooses.

It answers SNTP requests (RFC 4330) as a server of stratum 2 whose clock runs --ahead-ms ahead of
this machine's, and prints its port on the first line of standard output. It never touches a
clock. --behaviour makes it a server that answers wrongly or not at all:

  good            a correct answer
  late            a correct answer, --delay-ms after the request
  lying           an answer 1,000 s ahead
  kiss            a kiss-o'-death (stratum 0, code RATE)
  wrong-origin    an answer whose origin is not the request's transmit time
  unsynchronised  leap indicator 3
  silent          no answer
"""

import argparse
import socket
import struct
import sys
import time

NTP_EPOCH = 2_208_988_800  # seconds from 1900 to 1970


def ntp_time(unix_seconds):
    whole = int(unix_seconds)
    return struct.pack("!II", (whole + NTP_EPOCH) % 2**32, int((unix_seconds - whole) * 2**32))


def answer(request, behaviour, ahead_s):
    leap, stratum, reference = 0, 2, b"\x7f\x00\x00\x01"
    origin = request[40:48]
    if behaviour == "lying":
        ahead_s += 1000.0
    if behaviour == "kiss":
        stratum, reference = 0, b"RATE"
    if behaviour == "wrong-origin":
        origin = bytes(b ^ 0xFF for b in origin)
    if behaviour == "unsynchronised":
        leap = 3
    received = ntp_time(time.time() + ahead_s)
    header = struct.pack("!BBbb", leap << 6 | 4 << 3 | 4, stratum, 4, -20)
    root = struct.pack("!II", 1 << 8, 1 << 8)  # 3.9 ms of root delay and dispersion
    return (header + root + reference + ntp_time(time.time() + ahead_s - 60) + origin + received
            + ntp_time(time.time() + ahead_s))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--behaviour", default="good",
                        choices=["good", "late", "lying", "kiss", "wrong-origin",
                                 "unsynchronised", "silent"])
    parser.add_argument("--ahead-ms", type=float, default=0.0)
    parser.add_argument("--delay-ms", type=float, default=8000.0)
    parser.add_argument("--requests", type=int, default=100, help="answer this many, then end")
    arguments = parser.parse_args()
    server = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    server.bind(("127.0.0.1", 0))
    print(server.getsockname()[1], flush=True)
    for _ in range(arguments.requests):
        request, sender = server.recvfrom(512)
        if len(request) < 48 or arguments.behaviour == "silent":
            continue
        if arguments.behaviour == "late":
            time.sleep(arguments.delay_ms / 1000.0)
        server.sendto(answer(request, arguments.behaviour, arguments.ahead_ms / 1000.0), sender)
    return 0


if __name__ == "__main__":
    sys.exit(main())
