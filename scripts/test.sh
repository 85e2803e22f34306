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
PASSED=0
FAILED=0

# Builds one tree and runs its tests, adding one line to SUMMARIES.
build_and_test() {
    local mode=$1 dir=$2 log status=0
    if ! bash "$SCRIPTS/build.sh" "$mode"; then
        SUMMARIES+=("$dir/: build failed")
        FAILED=$((FAILED + 1))
        return 1
    fi
    echo "== testing $dir/"
    log=$(mktemp)
    (cd "$SOURCE/$dir" && ctest --output-on-failure --no-tests=error --timeout 600 \
        --parallel "$(nproc)") 2>&1 | tee "$log" || status=$?
    SUMMARIES+=("$dir/: $(grep -E '^[0-9]+% tests passed' "$log" | tail -n 1 || echo "ctest failed")")
    count_results "$log"
    rm -f "$log"
    return "$status"
}

# Adds the passed and failed counts of one ctest summary to the totals.
count_results() {
    local line total broken
    line=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$1" | tail -n 1) || return 0
    broken=$(sed -E 's/.* ([0-9]+) tests? failed.*/\1/' <<<"$line")
    total=$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$line")
    PASSED=$((PASSED + total - broken))
    FAILED=$((FAILED + broken))
}

bash "$SCRIPTS/install-deps.sh"

failed=0
build_and_test normal build || failed=1
build_and_test asan build-asan || failed=1

# The benchmarks still build and run: a few seconds on a tiny catalogue.
echo "== benchmark smoke run"
if (XDG_RUNTIME_DIR="$(mktemp -d)" "$SOURCE/build/bench/catalogue_bench" --smoke \
    --benchmark_min_time=0.01 --benchmark_color=false); then
    SUMMARIES+=("benchmarks: smoke run works")
else
    SUMMARIES+=("benchmarks: smoke run FAILED")
    failed=1
    FAILED=$((FAILED + 1))
fi

# The window's list and tree flows once under valgrind memcheck.
echo "== memcheck"
if bash "$SCRIPTS/memcheck.sh" build; then
    SUMMARIES+=("memcheck: clean")
else
    SUMMARIES+=("memcheck: FAILED")
    failed=1
    FAILED=$((FAILED + 1))
fi

# The fuzzers of the description reader and the statement builder, briefly.
echo "== fuzzing"
if bash "$SCRIPTS/fuzz.sh" "${FUZZ_SECONDS:-60}"; then
    SUMMARIES+=("fuzzers: no finding")
else
    SUMMARIES+=("fuzzers: FINDING")
    failed=1
    FAILED=$((FAILED + 1))
fi

echo
printf '%s\n' "${SUMMARIES[@]}"
echo "total: $PASSED passed, $FAILED failed"
exit "$failed"
