#!/usr/bin/env bash
# Builds the benchmarks (Release, in build-bench/) and runs them against the large catalogue,
# printing a table of figures and goals at the end.
#
#   bench.sh           the full catalogue: 2,000 databases, 100,000 and 200,000 tables. Its first
#                      run seeds it into build-bench/bench-data (a few minutes; kept for later
#                      runs; CATALOGUE_BENCH_DATA names another directory)
#   bench.sh --large   the full catalogue plus catalogue_million, a database of 1,000,000 tables,
#                      and the listings and memory figures on it. Adding it to a seeded full
#                      catalogue takes about 2 minutes (kept for later runs too)
#   bench.sh --smoke   a tiny catalogue and short runs: checks in about a minute that everything
#                      builds and runs; its figures mean nothing
#   bench.sh --drawing no server: how the window draws a name of 4 MB and a list of a million
#                      names, and how the definition window shows a definition of 1 MB, in 5
#                      fresh windows (the other runs end with the same table)
#   bench.sh --find    only "Find in the catalogue" on catalogue_find (100,000 tables of 10
#                      columns); with --large, what its statement costs the server at a million
#                      tables too
#   bench.sh --details only "Table details" on catalogue_details (100,000 InnoDB tables), whose
#                      one statement takes the server a minute or more, so that the other runs
#                      but --smoke leave it out; with --first-runs=0 about half an hour
#   bench.sh --filtering no server: type-to-filter in a list of a million names and in the tree,
#                      each keystroke until painted, beside a QSortFilterProxyModel, in 5 fresh
#                      windows (the other runs end with the same tables)
#   bench.sh --start   no server: the cold start to the first paint against a bare Qt window's,
#                      in 10 starts of each (--startup-runs=N for more; the full runs include it)
#
# Other arguments go to the benchmark program (e.g. --first-runs=N, --benchmark_filter=REGEX).
set -euo pipefail

readonly SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
readonly BUILD="$SOURCE/build-bench"

args=(--benchmark_color=false)
smoke=false
start_only=false
for arg in "$@"; do
    if [[ $arg == --smoke ]]; then smoke=true; fi
    if [[ $arg == --start ]]; then start_only=true; fi
    args+=("$arg")
done
# Full runs repeat each listing for at least 2 s: a few runs of a 100 ms listing are too few
# to hold a ratio steady on a busy machine. Arguments given later still win.
if $smoke; then
    args=(--benchmark_min_time=0.01 "${args[@]}")
else
    args=(--benchmark_min_time=2 "${args[@]}")
fi

bash "$SOURCE/scripts/install-deps.sh"
# Seeding the full catalogue creates 300,000 tables; without syncs it takes minutes, not hours.
if ! $smoke && ! $start_only && ! command -v eatmydata >/dev/null && [[ $EUID -eq 0 ]]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends eatmydata
fi

cmake -S "$SOURCE" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DCATALOGUE_BENCH=ON -DCATALOGUE_TESTS=OFF
cmake --build "$BUILD" -j 2 --target catalogue_bench window_probe bare_window filter_probe request_probe find_probe layout_probe

export QT_QPA_PLATFORM=offscreen
XDG_RUNTIME_DIR="$(mktemp -d)"
# What the windows remember (view.ini) is neither read from nor written to the user's folder.
XDG_CONFIG_HOME="$(mktemp -d)"
export XDG_RUNTIME_DIR XDG_CONFIG_HOME
trap 'rm -rf "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME"' EXIT
"$BUILD/bench/catalogue_bench" "${args[@]}"
