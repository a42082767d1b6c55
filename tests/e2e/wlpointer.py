#!/usr/bin/python3
"""A pointer for a wlroots compositor with no input devices (sway on its headless backend): a
Wayland client that makes a virtual pointer (the wlr-virtual-pointer-unstable-v1 protocol) and
moves and clicks it as a mouse would, speaking the Wayland wire protocol itself.

    wlpointer.py WIDTH HEIGHT   (WAYLAND_DISPLAY names the compositor)

It reads one action a line from standard input and answers "ok" once the compositor has it:
move:X,Y (pixels on the WIDTH x HEIGHT layout), down:BUTTON, up:BUTTON, click:BUTTON (BUTTON:
left, right or middle). The pointer stays while the program runs, as a mouse stays plugged in.
"""

import os
import socket
import struct
import sys
import time

BUTTONS = {"left": 0x110, "right": 0x111, "middle": 0x112}  # linux/input-event-codes.h


class Connection:
    def __init__(self):
        name = os.environ["WAYLAND_DISPLAY"]
        if not name.startswith("/"):
            name = os.path.join(os.environ["XDG_RUNTIME_DIR"], name)
        self.socket = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.socket.connect(name)
        self.next_id = 2  # 1 is wl_display
        self.buffer = b""

    def new_id(self):
        self.next_id += 1
        return self.next_id - 1

    def send(self, target, opcode, arguments=b""):
        self.socket.sendall(struct.pack("<II", target, (8 + len(arguments)) << 16 | opcode)
                            + arguments)

    def events(self):
        """Reads what has come: [(object, opcode, arguments)]."""
        self.buffer += self.socket.recv(65536)
        found = []
        while len(self.buffer) >= 8:
            target, word = struct.unpack("<II", self.buffer[:8])
            size = word >> 16
            if len(self.buffer) < size:
                break
            found.append((target, word & 0xFFFF, self.buffer[8:size]))
            self.buffer = self.buffer[size:]
        return found

    def roundtrip(self):
        """All events until the compositor answered a sync."""
        callback = self.new_id()
        self.send(1, 0, struct.pack("<I", callback))  # wl_display.sync
        events = []
        while True:
            for event in self.events():
                if event[0] == callback:
                    return events
                events.append(event)


def string(text):
    data = text.encode() + b"\0"
    return struct.pack("<I", len(data)) + data + b"\0" * (-len(data) % 4)


def read_string(data):
    length = struct.unpack("<I", data[:4])[0]
    return data[4:4 + length - 1].decode(), data[4 + (length + 3) // 4 * 4:]


def main(width, height):
    wayland = Connection()
    registry = wayland.new_id()
    wayland.send(1, 1, struct.pack("<I", registry))  # wl_display.get_registry
    globals_ = {}
    for target, opcode, data in wayland.roundtrip():
        if target == registry and opcode == 0:  # wl_registry.global
            name = struct.unpack("<I", data[:4])[0]
            interface, rest = read_string(data[4:])
            globals_[interface] = (name, struct.unpack("<I", rest[:4])[0])

    def bind(interface, version):
        if interface not in globals_:
            sys.exit(f"the compositor has no {interface}")
        object_id = wayland.new_id()
        wayland.send(registry, 0, struct.pack("<I", globals_[interface][0]) + string(interface)
                     + struct.pack("<II", version, object_id))
        return object_id

    seat = bind("wl_seat", 1)
    manager = bind("zwlr_virtual_pointer_manager_v1", 1)
    pointer = wayland.new_id()
    wayland.send(manager, 0, struct.pack("<II", seat, pointer))  # create_virtual_pointer
    wayland.roundtrip()

    def stamp():
        return int(time.monotonic() * 1000) & 0xFFFFFFFF

    def button(code, state):
        wayland.send(pointer, 2, struct.pack("<III", stamp(), code, state))
        wayland.send(pointer, 4)  # frame
        wayland.roundtrip()

    print("ready", flush=True)
    for line in sys.stdin:
        kind, _, value = line.strip().partition(":")
        if kind == "move":
            x, y = (int(part) for part in value.split(","))
            wayland.send(pointer, 1, struct.pack("<IIIII", stamp(), x, y, width, height))
            wayland.send(pointer, 4)
            wayland.roundtrip()
        elif kind in ("down", "up"):
            button(BUTTONS[value], 1 if kind == "down" else 0)
        elif kind == "click":
            button(BUTTONS[value], 1)
            time.sleep(0.05)
            button(BUTTONS[value], 0)
        else:
            sys.exit(f"unknown action {line.strip()}")
        print("ok", flush=True)
    wayland.send(pointer, 8)  # destroy
    wayland.roundtrip()


if __name__ == "__main__":
    main(int(sys.argv[1]), int(sys.argv[2]))
