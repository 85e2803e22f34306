#!/usr/bin/env bash
# Runs the window's list and tree flows once under valgrind memcheck: the window tests against a
# real throwaway server (the tests start their own), built without sanitizers. Fails on any
# invalid read or write, use of uninitialised memory, bad free, or memory definitely or
# indirectly lost. Known noise is suppressed in scripts/memcheck.supp. The full report is kept
# in BUILD_DIR/memcheck.log. The test command runs it; needs valgrind (scripts/install-deps.sh
# installs it).
# Usage: scripts/memcheck.sh [BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

readonly BUILD=${1:-build}
readonly FILTER='ListBrowsing*:SchemaTree*'
readonly LOG="$BUILD/memcheck.log"

die() { echo "memcheck: $*" >&2; exit 2; }

command -v valgrind >/dev/null || die "valgrind not found: run scripts/install-deps.sh"
if [[ -f $BUILD/CMakeCache.txt ]]; then
    grep -q '^CATALOGUE_SANITIZE:BOOL=ON' "$BUILD/CMakeCache.txt" &&
        die "$BUILD/ is a sanitizer build; valgrind needs a plain one"
    cmake -S . -B "$BUILD" >/dev/null
else
    cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$BUILD" -j 2 --target window_tests

echo "== window_tests --gtest_filter=$FILTER under valgrind memcheck (report: $LOG)"
status=0
QT_QPA_PLATFORM=offscreen valgrind --tool=memcheck --error-exitcode=1 --leak-check=full \
    --show-leak-kinds=definite,indirect --errors-for-leak-kinds=definite,indirect \
    --suppressions=scripts/memcheck.supp --gen-suppressions=all --num-callers=40 \
    --log-file="$LOG" "$BUILD/tests/app/window_tests" --gtest_filter="$FILTER" || status=$?

grep -E 'definitely lost:|indirectly lost:|ERROR SUMMARY' "$LOG" | sed 's/^==[0-9]*== */memcheck: /' || true
if ((status != 0)); then
    echo "memcheck: FAILED (exit $status): see $LOG"
else
    echo "memcheck: clean"
fi
exit "$status"
