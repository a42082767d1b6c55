#!/usr/bin/python3
"""What the first setup installs on a fresh Debian 12, worked out by apt from this machine's
package lists without installing or downloading anything: the packages, their download and the
disk space they take, for the base system alone (its required packages and apt) and with the
packages that scripts/setup.sh names; the difference is the setup's share.

    scripts/fresh_setup_size.py PACKAGE...     (scripts/setup.sh --fresh-size passes its own)

apt is asked only for the files it would fetch (--print-uris) against an empty package
database; the sizes on disk are the packages' Installed-Size fields, as apt sums them.
"""

import re
import subprocess
import sys
import tempfile
from pathlib import Path


def available():
    """(package, architecture, version) -> Installed-Size in KiB, and the required packages."""
    sizes, required = {}, set()
    dump = subprocess.run(["apt-cache", "dumpavail"], capture_output=True, text=True,
                          check=True).stdout
    for stanza in dump.split("\n\n"):
        fields = dict(re.findall(r"^([A-Za-z-]+): (.*)$", stanza, re.M))
        if "Package" not in fields:
            continue
        key = (fields["Package"], fields.get("Architecture"), fields.get("Version"))
        sizes[key] = int(fields.get("Installed-Size", "0"))
        if fields.get("Priority") == "required" and fields.get("Architecture") in ("amd64", "all"):
            required.add(fields["Package"])
    return sizes, required


def fetched(packages, folder):
    """The .deb files apt would fetch to install `packages` on an empty system: (name,
    architecture, version, bytes)."""
    (folder / "archives" / "partial").mkdir(parents=True, exist_ok=True)
    (folder / "status").write_text("")
    listing = subprocess.run(
        ["apt-get", "-qq", "-o", f"Dir::State::status={folder / 'status'}",
         "-o", f"Dir::Cache::archives={folder / 'archives'}/", "install", "--print-uris",
         *packages], capture_output=True, text=True, check=True).stdout
    debs = []
    for line in listing.splitlines():
        match = re.match(r"^'[^']+' (\S+)_(\S+)_(\S+)\.deb (\d+)", line)
        if match:
            name, version, arch, size = match.groups()
            debs.append((name, arch, version.replace("%3a", ":"), int(size)))
    return debs


def figures(debs, sizes):
    download = sum(deb[3] for deb in debs)
    disk = sum(sizes.get(deb[:3], 0) for deb in debs) * 1024
    return len(debs), download, disk


def main(argv):
    sizes, required = available()
    base = sorted(required | {"apt"})
    with tempfile.TemporaryDirectory() as folder:
        alone = figures(fetched(base, Path(folder) / "a"), sizes)
        together = figures(fetched(base + argv[1:], Path(folder) / "b"), sizes)
    share = tuple(b - a for a, b in zip(alone, together))
    for label, (count, download, disk) in (("the base system alone", alone),
                                           (f"with the {len(argv) - 1} packages", together),
                                           ("the first setup's share", share)):
        print(f"{label}: {count} packages, {download / 1e6:.0f} MB to download, "
              f"{disk / 1e9:.2f} GB on disk")


if __name__ == "__main__":
    main(sys.argv)
