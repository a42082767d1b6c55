#!/bin/sh
# as_plain_user.sh PROGRAM [ARGUMENT...]: runs a test program as a plain user. Run by a plain
# user it runs as that user; run by root it runs as nobody, from a copy in a folder of its own
# that nobody may enter, since the build tree may lie where only its owner may (a home folder
# is mode 0700 on Debian), and the copy goes when the program ends.
set -eu
program="$1"
shift
if [ "$(id -u)" -ne 0 ]; then
    exec "$program" "$@"
fi
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
chmod 755 "$folder"
cp "$program" "$folder/"
status=0
setpriv --reuid=nobody --regid=nogroup --clear-groups "$folder/$(basename "$program")" "$@" ||
    status=$?
exit "$status"
