#!/bin/sh
# no-needed-library.sh FILE PATTERN
# Passes only when readelf reads the dynamic section of FILE and no line of it
# matches the extended regular expression PATTERN (case ignored). A missing
# readelf, a file it cannot read or a file without a dynamic section fails.
set -u
export LC_ALL=C
file=$1
pattern=$2
dynamic=$(readelf -d "$file") || { echo "readelf failed on $file" >&2; exit 1; }
printf '%s\n' "$dynamic" | grep -q '^Dynamic section' || { echo "no dynamic section in $file" >&2; exit 1; }
if printf '%s\n' "$dynamic" | grep -Ei -- "$pattern"; then
    echo "$file links a library that it may only load at run time" >&2
    exit 1
fi
exit 0
