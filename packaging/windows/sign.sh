#!/usr/bin/env bash
# Signs one Windows file in place with Authenticode, through Debian's osslsigncode:
#
#   sign.sh PKCS12 PASSWORD-FILE TIMESTAMP-URL FILE
#
# PKCS12 holds the certificate and its key; PASSWORD-FILE its password (may be empty, for a
# certificate without one); TIMESTAMP-URL the time-stamping service (empty: none, and the
# signature then lapses with the certificate). The build calls it for Horavell.exe,
# HoravellClock.exe, the setup and its uninstaller when HORAVELL_SIGN_PKCS12 is set.
set -euo pipefail
readonly pkcs12="$1" passwordFile="$2" timestamp="$3" file="$4"
args=(sign -pkcs12 "$pkcs12" -h sha256 -n "Horavell" -i "https://wexmoor.example/horavell")
if [[ -n "$passwordFile" ]]; then
    args+=(-readpass "$passwordFile")
fi
if [[ -n "$timestamp" ]]; then
    args+=(-ts "$timestamp")
fi
osslsigncode "${args[@]}" -in "$file" -out "$file.signed" >/dev/null
mv -f "$file.signed" "$file"
