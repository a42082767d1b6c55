#!/usr/bin/env python3
"""Checks every #include of the C++ sources against the layers' allowed dependencies.

    tools/check_includes.py [ROOT]

Each source file belongs to the layer of the longest folder in LAYERS that holds it. A quoted
include names a header by its path from the source root ("core/Correction.h"), or a header
beside the including file; it may name only a header of the file's own layer or of a layer
the table allows. An angle-bracket include in a portable layer may name only a header of the
C++ standard library: no operating-system, window-system or Qt header. A portable layer also
never tests the platform in the preprocessor (one place, CMake, chooses it).

Prints one line per breach and exits 1 when there is any; exits 0 and says how many includes
it checked otherwise.
"""

import os
import re
import sys

# layer: (the layers it may include besides its own, may it include OS and window-system headers)
LAYERS = {
    "ports": ((), False),
    "core": (("ports",), False),
    "settings": (("core", "ports"), False),
    "toolkit": (("core", "ports"), False),
    "toolkit/headless": (("toolkit", "core", "ports"), False),
    "toolkit/qt": (("toolkit", "core", "ports"), True),
    "toolkit/win32": (("toolkit", "core", "ports"), True),
    "tray": (("toolkit", "core", "ports"), False),
    "ui": (("tray", "settings", "toolkit", "core", "ports"), False),
    "platform/linux": (("toolkit/qt", "toolkit", "core", "ports"), True),
    "platform/win32": (("core", "ports"), True),
    "app": (("ui", "tray", "settings", "toolkit", "toolkit/headless", "toolkit/qt",
             "toolkit/win32", "platform/linux", "platform/win32", "core", "ports"), True),
    # The clock service: a program of its own beside the entry, over the Windows adapters.
    "service": (("platform/win32", "core", "ports"), True),
    # The Windows installer's own helper program.
    "packaging/windows": (("platform/win32", "core", "ports"), True),
    # The Linux package's helper, a program of the standard library and the system alone.
    "packaging/linux": ((), True),
    # Above every layer: they may include anything.
    "tests": (("*",), True),
    "bench": (("*",), True),
}

SOURCE_SUFFIXES = (".h", ".cpp")
SKIPPED_FOLDERS = {".git", "build"}
QUOTED = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
ANGLED = re.compile(r"^\s*#\s*include\s+<([^>]+)>")
PLATFORM_TEST = re.compile(r"^\s*#\s*(if|ifdef|ifndef|elif)\b.*\b(_WIN32|_WIN64|__linux__|__unix__|"
                           r"__APPLE__|__MINGW32__|_MSC_VER|Q_OS_\w+)\b")


def layerOf(path):
    """The layer of a path from the source root: the longest folder of LAYERS that holds it."""
    best = None
    for layer in LAYERS:
        if path == layer or path.startswith(layer + "/"):
            if best is None or len(layer) > len(best):
                best = layer
    return best


def isStandardHeader(name):
    # The C++ standard library's headers have no suffix and no folder; Qt's start with Q.
    return re.fullmatch(r"[a-z_]+", name) is not None


def breachesOf(root, path):
    """The breaches of one source file (path from the root), and how many includes it has."""
    layer = layerOf(path)
    if layer is None:
        return [f"{path}: belongs to no layer of tools/check_includes.py"], 0
    allowed, native = LAYERS[layer]
    breaches = []
    count = 0
    folder = os.path.dirname(path)
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as source:
        for number, line in enumerate(source, 1):
            where = f"{path}:{number}"
            quoted = QUOTED.match(line)
            angled = ANGLED.match(line)
            if quoted:
                count += 1
                header = quoted.group(1)
                beside = os.path.normpath(os.path.join(folder, header))
                target = beside if os.path.exists(os.path.join(root, beside)) else header
                other = layerOf(target)
                if other == layer or "*" in allowed:
                    continue
                if other is None or other not in allowed:
                    breaches.append(f'{where}: {layer}/ may not include "{header}" '
                                    f"({other or 'no layer'}/)")
            elif angled:
                count += 1
                header = angled.group(1)
                if not native and not isStandardHeader(header):
                    breaches.append(f"{where}: {layer}/ is portable and may not include <{header}>")
            elif not native and PLATFORM_TEST.match(line):
                breaches.append(f"{where}: {layer}/ is portable and may not test the platform")
    return breaches, count


def sourceFiles(root):
    for folder, subfolders, files in os.walk(root):
        subfolders[:] = sorted(d for d in subfolders if d not in SKIPPED_FOLDERS)
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    root = os.path.abspath(root)
    breaches = []
    total = 0
    files = 0
    for path in sourceFiles(root):
        found, count = breachesOf(root, path)
        breaches += found
        total += count
        files += 1
    for breach in breaches:
        print(breach)
    if breaches:
        print(f"check_includes: {len(breaches)} include(s) break the layers")
        return 1
    print(f"check_includes: {total} includes in {files} files keep to the layers")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
