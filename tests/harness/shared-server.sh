#!/usr/bin/env bash
# The server that the tests of one ctest run share (the fixture shared_server): the run's first
# test starts it and seeds it with the standard catalogue, its last test stops it.
#
#   shared-server.sh start SANDBOX FILE TEMPLATE SEED.sql   start, seed, write its directory to FILE
#   shared-server.sh stop SANDBOX FILE                      stop the server FILE names, remove FILE
#
# SANDBOX is scripts/sandbox-server.sh, TEMPLATE its data directory template. The server also
# stops, and its directory goes, as soon as the process that runs the tests (this script's
# parent, ctest) ends, however it ends.
set -euo pipefail

stop() {
    local sandbox=$1 file=$2 dir
    [[ -r $file ]] || return 0
    dir=$(<"$file")
    rm -f "$file"
    [[ -n $dir ]] || return 0
    bash "$sandbox" stop "$dir"
    rm -rf "$dir"
}

start() {
    local sandbox=$1 file=$2 template=$3 seed=$4 dir
    stop "$sandbox" "$file"  # one left by a run that was stopped before its end
    dir=$(mktemp -d "${TMPDIR:-/tmp}/catalogue-shared.XXXXXX")
    if ! SANDBOX_OWNER_PID=$PPID SANDBOX_TEMPLATE=$template bash "$sandbox" start "$dir" >/dev/null ||
        ! bash "$sandbox" seed "$dir" "$seed"; then
        bash "$sandbox" stop "$dir" || true
        rm -rf "$dir"
        echo "shared-server: the shared server did not start" >&2
        exit 1
    fi
    echo "$dir" >"$file"
    echo "shared server: $dir, port $(<"$dir/port")"
}

usage() {
    sed -n '5,6p' "$0" | sed 's/^# \{0,1\}//' >&2
    exit 2
}

case ${1:-} in
start) (($# == 5)) || usage; start "${@:2}" ;;
stop) (($# == 3)) || usage; stop "${@:2}" ;;
*) usage ;;
esac
