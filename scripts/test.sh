#!/usr/bin/env bash
# Installs what is missing, builds build/ and build-asan/, and runs every test in both.
# Exits non-zero if a build or a test fails; the last lines are the two test summaries.
set -euo pipefail

readonly SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
readonly SCRIPTS="$SOURCE/scripts"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="${ASAN_OPTIONS:-halt_on_error=1:detect_leaks=1:check_initialization_order=1:detect_stack_use_after_return=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"
if [[ -z ${LSAN_OPTIONS:-} && -s $SCRIPTS/lsan.supp ]]; then
    export LSAN_OPTIONS="suppressions=$SCRIPTS/lsan.supp:print_suppressions=0"
fi

SUMMARIES=()

# Builds one tree and runs its tests, adding one line to SUMMARIES.
build_and_test() {
    local mode=$1 dir=$2 log status=0
    if ! bash "$SCRIPTS/build.sh" "$mode"; then
        SUMMARIES+=("$dir/: build failed")
        return 1
    fi
    echo "== testing $dir/"
    log=$(mktemp)
    (cd "$SOURCE/$dir" && ctest --output-on-failure --no-tests=error --timeout 600 \
        --parallel "$(nproc)") 2>&1 | tee "$log" || status=$?
    SUMMARIES+=("$dir/: $(grep -E '^[0-9]+% tests passed' "$log" | tail -n 1 || echo "ctest failed")")
    rm -f "$log"
    return "$status"
}

bash "$SCRIPTS/install-deps.sh"

failed=0
build_and_test normal build || failed=1
build_and_test asan build-asan || failed=1

echo
printf '%s\n' "${SUMMARIES[@]}"
exit "$failed"
