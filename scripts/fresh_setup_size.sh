#!/usr/bin/env bash
# What the first setup installs on a fresh Debian 12, worked out by apt without installing
# anything: the packages, their download and the disk space they take, for the base system
# alone (its required packages and apt) and with the packages that scripts/setup.sh names; the
# difference is the setup's share.
#
#   scripts/fresh_setup_size.sh PACKAGE... [--no-recommends PACKAGE...]
#                                  (scripts/setup.sh --fresh-size passes its own; those after
#                                  --no-recommends are installed without their recommends)
#
# It needs only what a bare Debian has (bash, apt, awk): apt reads package lists of its own,
# fetched from this machine's sources into a temporary folder for its architecture and i386 (as
# the setup adds it), against an empty package database; the machine's own lists, architectures
# and packages stay as they are. The sizes on disk are the packages' Installed-Size fields.
set -euo pipefail

withRecommends=() withoutRecommends=()
while [[ $# -gt 0 && "$1" != --no-recommends ]]; do
    withRecommends+=("$1")
    shift
done
[[ $# -eq 0 ]] || withoutRecommends=("${@:2}")

folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
mkdir -p "$folder/lists/partial" "$folder/cache/archives/partial"
: >"$folder/status"
apt=(-o "Dir::State::status=$folder/status" -o "Dir::State::Lists=$folder/lists"
    -o "Dir::State::extended_states=$folder/extended_states" -o "Dir::Cache=$folder/cache"
    -o "APT::Architecture=$(dpkg --print-architecture)" -o "APT::Architectures::=i386"
    -o "APT::Sandbox::User=$(id -un)" -o Debug::NoLocking=true)

echo "fresh-size: reading the package lists of this machine's sources into $folder" >&2
apt-get -qq "${apt[@]}" update >&2

# "Package Architecture Version Installed-Size" for every package apt knows, and its required
# packages (the base system) as "required Package".
apt-cache "${apt[@]}" dumpavail | awk -v arch="$(dpkg --print-architecture)" '
    /^Package: / { name = $2 }
    /^Architecture: / { architecture = $2 }
    /^Version: / { version = $2 }
    /^Installed-Size: / { size = $2 }
    /^Priority: / { priority = $2 }
    /^$/ {
        if (name != "") {
            print name, architecture, version, size + 0
            if (priority == "required" && (architecture == arch || architecture == "all"))
                print "required", name
        }
        name = architecture = version = priority = ""; size = 0
    }' >"$folder/available"

# uris OPTION... PACKAGE...: "Package Architecture Version Bytes" of each .deb apt would fetch to
# install the packages on an empty system.
uris() {
    apt-get -qq "${apt[@]}" install --print-uris "$@" |
        sed -nE "s/^'[^']+' ([^_ ]+)_([^_ ]+)_([^_ ]+)\.deb ([0-9]+) .*$/\1 \3 \2 \4/p" |
        sed 's/%3a/:/'
}

# fetched PACKAGE...: what uris says for the packages (with their recommends) and for those in
# noRecommends (without them), once each: the second install adds what the first left out.
noRecommends=()
fetched() {
    {
        uris "$@"
        [[ ${#noRecommends[@]} -eq 0 ]] || uris --no-install-recommends "${noRecommends[@]}"
    } | sort -u
}

# figures LABEL PACKAGE...: prints LABEL: the count, the download and the disk space; leaves
# "count download disk" in the file figures-LABEL for the difference.
figures() {
    local label="$1"
    shift
    fetched "$@" | awk -v label="$label" -v out="$folder/figures-${label// /-}" '
        FILENAME == ARGV[1] { if ($1 != "required") size[$1 " " $2 " " $3] = $4; next }
        { count++; download += $4; disk += size[$1 " " $2 " " $3] * 1024 }
        END {
            printf "%s: %d packages, %.0f MB to download, %.2f GB on disk\n", label, count,
                download / 1e6, disk / 1e9
            print count, download, disk > out
        }' "$folder/available" -
}

mapfile -t base < <(awk '$1 == "required" { print $2 }' "$folder/available" | sort -u)
base+=(apt)
count=$((${#withRecommends[@]} + ${#withoutRecommends[@]}))
figures "the base system alone" "${base[@]}"
noRecommends=("${base[@]}" "${withoutRecommends[@]}")
figures "with the $count packages" "${base[@]}" "${withRecommends[@]}"
paste -d ' ' "$folder/figures-the-base-system-alone" "$folder/figures-with-the-$count-packages" |
    awk '{ printf "the first setup'"'"'s share: %d packages, %.0f MB to download, %.2f GB on disk\n",
                  $4 - $1, ($5 - $2) / 1e6, ($6 - $3) / 1e9 }'
