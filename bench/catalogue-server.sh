#!/usr/bin/env bash
# The catalogue server of the benchmarks: a throwaway MariaDB server whose data directory is kept
# between runs, so that the large catalogue is seeded only once.
#
#   catalogue-server.sh up DIR [full|large|smoke]   seed DIR if it holds no finished catalogue,
#                                             start its server unless it runs; prints
#                                             "PORT started" or "PORT running"
#   catalogue-server.sh down DIR              stop the server of DIR
#
# The catalogue (the "full" size; "smoke" is the same shape, small enough for a quick check):
#   2,000 databases in all: db_0001... plus the three below;
#   catalogue_tables   100,000 tables   (smoke: 100)
#   catalogue_more     200,000 tables   (smoke: 200)
#   catalogue_shapes   `wide` with 1,000 columns, `indexed` with 64 indexes of 1 to 16 columns
#   catalogue_ten_thousand  10,000 tables  (smoke: 10)
#   catalogue_find     100,000 tables of 10 columns each (smoke: 100), for finding by name
#   catalogue_details  100,000 InnoDB tables (smoke: 100), for their status
# "large" is the full catalogue plus catalogue_million with 1,000,000 tables (smoke: 1,000), added
# to a full catalogue already seeded in DIR; a full run on it lists that database too.
# Tables are MEMORY tables with one column: a table is then one small file (its .frm), the
# quickest to make and to list. The server keeps its MEMORY tables in one list that each opening
# searches, so a statement that opens all of them (SHOW TABLE STATUS) takes time of the square of
# their count, some 20 minutes at 100,000; catalogue_details is InnoDB's, whose opening does not
# depend on the count, in the system tablespace (a file per table would be 100,000 files of 64 KB
# or more).
# The server offers encryption with a certificate for 127.0.0.1 from the authority DIR/tls/ca.pem
# (sandbox-server.sh SANDBOX_TLS); unencrypted logins are accepted too.
set -euo pipefail

export SANDBOX_TLS=server

readonly HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
readonly SANDBOX="$HERE/../scripts/sandbox-server.sh"
readonly CHUNK=20000 # tables per server run: creation slows down as one run makes more

die() { echo "catalogue-server: $*" >&2; exit 1; }

sizes() {
    case $1 in
    full | large) echo "2000 100000 200000" ;;
    smoke) echo "20 100 200" ;;
    *) die "unknown size '$1' (full, large or smoke)" ;;
    esac
}

# Tables in catalogue_million: none in a full catalogue.
million_size() {
    case $1 in
    large) echo 1000000 ;;
    smoke) echo 1000 ;;
    *) echo 0 ;;
    esac
}

# Tables in catalogue_ten_thousand.
ten_thousand_size() {
    [[ $1 == smoke ]] && echo 10 || echo 10000
}

# Tables in catalogue_find, and the columns of each.
find_size() {
    [[ $1 == smoke ]] && echo 100 || echo 100000
}
readonly FIND_COLUMNS="column_01 INT, column_02 INT, column_03 INT, column_04 INT, column_05 INT, column_06 INT,
    column_07 INT, column_08 INT, column_09 INT, column_10 INT"

# Tables in catalogue_details.
details_size() {
    [[ $1 == smoke ]] && echo 100 || echo 100000
}

# The size a base catalogue is stamped with: "large" shares the full one.
base_size() {
    [[ $1 == large ]] && echo full || echo "$1"
}

# Creating a table syncs its file; where eatmydata is installed the seeding runs without syncs,
# some hundred times faster on a virtual disk. The data is thrown away if seeding fails anyway.
start_server() {
    local dir=$1
    local -a prefix=()
    if command -v eatmydata >/dev/null; then prefix=(eatmydata); fi
    "${prefix[@]}" bash "$SANDBOX" start "$dir"
}

running() {
    local dir=$1
    [[ -r $dir/port ]] && bash "$SANDBOX" sql "$dir" "SELECT 1" >/dev/null 2>&1
}

databases_sql() {
    local count=$1
    awk -v n="$((count - 3))" 'BEGIN {
        for (i = 1; i <= n; i++) printf "CREATE DATABASE db_%04d;\n", i
        print "CREATE DATABASE catalogue_tables; CREATE DATABASE catalogue_more;"
        print "CREATE DATABASE catalogue_shapes;"
    }'
}

# CREATE TABLE statements for tables FIRST..LAST of DATABASE, of ENGINE (by default MEMORY).
tables_sql() {
    local database=$1 first=$2 last=$3 engine=${4:-MEMORY}
    awk -v db="$database" -v first="$first" -v last="$last" -v engine="$engine" 'BEGIN {
        printf "USE %s;\n", db
        for (i = first; i <= last; i++) printf "CREATE TABLE table_%06d (id INT) ENGINE=%s;\n", i, engine
    }'
}

# `wide`: 1,000 INT columns. `indexed`: 32 columns and 64 indexes, index k over columns
# 1..(k mod 16)+1 rotated by k, so 544 rows in SHOW INDEX.
shapes_sql() {
    awk 'BEGIN {
        print "USE catalogue_shapes;"
        printf "CREATE TABLE wide ("
        for (i = 1; i <= 1000; i++) printf "%scolumn_%04d INT", (i > 1 ? ", " : ""), i
        print ") ENGINE=MyISAM;"
        printf "CREATE TABLE indexed ("
        for (i = 1; i <= 32; i++) printf "%sc%02d INT", (i > 1 ? ", " : ""), i
        for (k = 0; k < 64; k++) {
            printf ", INDEX index_%02d (", k + 1
            for (p = 0; p <= k % 16; p++) printf "%sc%02d", (p > 0 ? ", " : ""), (k + p) % 32 + 1
            printf ")"
        }
        print ") ENGINE=MyISAM;"
    }'
}

seed_file() {
    local dir=$1
    bash "$SANDBOX" seed "$dir" /dev/stdin
}

# Makes COUNT tables in DATABASE, restarting the server every CHUNK tables. Each start takes a
# free port of its own: the one given up may be taken by someone else meanwhile.
seed_tables() {
    local dir=$1 database=$2 count=$3 first last
    for ((first = 1; first <= count; first += CHUNK)); do
        last=$((first + CHUNK - 1 < count ? first + CHUNK - 1 : count))
        tables_sql "$database" "$first" "$last" | seed_file "$dir"
        if ((last < count)); then
            bash "$SANDBOX" stop "$dir"
            start_server "$dir" >/dev/null
        fi
    done
}

seed() {
    local dir=$1 size=$2 databases tables more started
    read -r databases tables more < <(sizes "$size")
    echo "catalogue-server: seeding a $size catalogue into $dir" >&2
    # Only a directory of ours is thrown away: one that is empty or holds a server's data.
    if [[ -d $dir && -n $(ls -A "$dir") && ! -d $dir/data ]]; then
        die "$dir holds something else; name an empty or new directory"
    fi
    bash "$SANDBOX" stop "$dir"
    rm -rf "$dir"
    started=$SECONDS
    start_server "$dir" >/dev/null
    # A failed seeding leaves no server behind.
    trap 'bash "$SANDBOX" stop "$dir"' EXIT
    databases_sql "$databases" | seed_file "$dir"
    shapes_sql | seed_file "$dir"
    seed_tables "$dir" catalogue_tables "$tables"
    seed_tables "$dir" catalogue_more "$more"
    bash "$SANDBOX" stop "$dir"
    trap - EXIT
    echo "$size $databases $tables $more, seeded in $((SECONDS - started)) s" >"$dir/seeded"
    echo "catalogue-server: $(<"$dir/seeded")" >&2
}

# Writes table_0000002... table_COUNT as copies of the definition file of table_0000001 in DIR.
copy_definition() {
    local dir=$1 count=$2
    perl -e 'my ($dir, $count) = @ARGV;
        open(my $in, "<:raw", "$dir/table_0000001.frm") or die "$dir: $!";
        local $/;
        my $definition = <$in>;
        for my $i (2 .. $count) {
            my $file = sprintf("%s/table_%07d.frm", $dir, $i);
            open(my $out, ">:raw", $file) or die "$file: $!";
            print $out $definition;
            close($out) or die "$file: $!";
        }' "$dir" "$count"
}

# Adds DATABASE with COUNT tables (of COLUMNS, by default one: id INT) to the catalogue in DIR,
# and writes the count to DIR/STAMP. The
# server makes one table; while it is stopped, that table's definition file is copied under the
# other names: a server holds a MEMORY table as that one file, so this is what it would have
# made, and what it finds after any restart. Made one by one through the server, a million tables
# come at 100 to 2,000 a second on a busy 2-core machine (each run slows down as it makes more):
# an hour or more.
seed_copies() {
    local dir=$1 database=$2 count=$3 stamp=$4 columns=${5:-id INT} started listed
    echo "catalogue-server: adding $count tables in $database to $dir" >&2
    started=$SECONDS
    start_server "$dir" >/dev/null
    trap 'bash "$SANDBOX" stop "$dir"' EXIT
    bash "$SANDBOX" sql "$dir" "CREATE DATABASE IF NOT EXISTS $database;
        CREATE TABLE IF NOT EXISTS $database.table_0000001 ($columns) ENGINE=MEMORY"
    bash "$SANDBOX" stop "$dir"
    copy_definition "$dir/data/$database" "$count"
    start_server "$dir" >/dev/null
    listed=$(bash "$SANDBOX" sql "$dir" "SHOW TABLES FROM $database" | wc -l)
    ((listed == count)) || die "$database lists $listed tables, not $count"
    bash "$SANDBOX" sql "$dir" "SHOW COLUMNS FROM $database.table_$(printf %07d "$count")" >/dev/null
    bash "$SANDBOX" stop "$dir"
    trap - EXIT
    echo "$count, seeded in $((SECONDS - started)) s" >"$dir/$stamp"
    echo "catalogue-server: $database: $(<"$dir/$stamp")" >&2
}

# Makes catalogue_details with COUNT InnoDB tables in the system tablespace, unless DIR/STAMP says
# it holds them. InnoDB tables are made through the server, which has no file to copy; four
# clients make them side by side, twice as fast as one.
ensure_details() {
    local dir=$1 count=$2 stamp=seeded-details streams=4 started s first last pid listed
    local -a clients=()
    [[ -r $dir/$stamp && $(cut -d, -f1 "$dir/$stamp") == "$count" ]] && return 0
    running "$dir" && bash "$SANDBOX" stop "$dir"
    echo "catalogue-server: adding $count InnoDB tables in catalogue_details to $dir" >&2
    started=$SECONDS
    start_server "$dir" >/dev/null
    trap 'bash "$SANDBOX" stop "$dir"' EXIT
    bash "$SANDBOX" sql "$dir" "SET GLOBAL innodb_file_per_table = OFF;
        DROP DATABASE IF EXISTS catalogue_details; CREATE DATABASE catalogue_details"
    for ((s = 0; s < streams; s++)); do
        first=$((s * count / streams + 1))
        last=$(((s + 1) * count / streams))
        tables_sql catalogue_details "$first" "$last" InnoDB | seed_file "$dir" &
        clients+=($!)
    done
    for pid in "${clients[@]}"; do wait "$pid" || die "seeding catalogue_details failed"; done
    listed=$(bash "$SANDBOX" sql "$dir" "SHOW TABLES FROM catalogue_details" | wc -l)
    ((listed == count)) || die "catalogue_details lists $listed tables, not $count"
    bash "$SANDBOX" stop "$dir"
    trap - EXIT
    echo "$count, seeded in $((SECONDS - started)) s" >"$dir/$stamp"
    echo "catalogue-server: catalogue_details: $(<"$dir/$stamp")" >&2
}

# Seeds DATABASE with COUNT copied tables (of COLUMNS) unless DIR/STAMP says it holds them.
ensure_copies() {
    local dir=$1 database=$2 count=$3 stamp=$4 columns=${5:-id INT}
    ((count > 0)) || return 0
    [[ -r $dir/$stamp && $(cut -d, -f1 "$dir/$stamp") == "$count" ]] && return 0
    running "$dir" && bash "$SANDBOX" stop "$dir"
    seed_copies "$dir" "$database" "$count" "$stamp" "$columns"
}

cmd_up() {
    local dir=$1 size=${2:-full} base million
    sizes "$size" >/dev/null
    base=$(base_size "$size")
    million=$(million_size "$size")
    # The stamp names the size and counts: a catalogue of other counts is seeded afresh.
    if [[ ! -r $dir/seeded || $(cut -d, -f1 "$dir/seeded") != "$base $(sizes "$base")" ]]; then
        seed "$dir" "$base"
    fi
    ensure_copies "$dir" catalogue_ten_thousand "$(ten_thousand_size "$size")" seeded-ten-thousand
    ensure_copies "$dir" catalogue_million "$million" seeded-million
    ensure_copies "$dir" catalogue_find "$(find_size "$size")" seeded-find "$FIND_COLUMNS"
    ensure_details "$dir" "$(details_size "$size")"
    if running "$dir"; then
        echo "$(<"$dir/port") running"
    else
        local port
        port=$(bash "$SANDBOX" start "$dir")
        echo "$port started"
    fi
}

case ${1:-} in
up) (($# >= 2 && $# <= 3)) || die "usage: up DIR [full|large|smoke]"; cmd_up "$2" "${3:-full}" ;;
down) (($# == 2)) || die "usage: down DIR"; bash "$SANDBOX" stop "$2" ;;
*) sed -n '5,9p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2 ;;
esac
