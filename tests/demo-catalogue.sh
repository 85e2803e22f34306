#!/usr/bin/env bash
# demo-catalogue.sh SANDBOX_SCRIPT TEMPLATE_DIR DEMO.sql
# Seeds the demo's catalogue into a throwaway server and checks that it holds
# what the demo is there to show: its databases, the keys within and across
# them, a view, a procedure and a function, and the database of many tables.
set -euo pipefail
sandbox=$1 template=$2 demo=$3
dir=$(mktemp -d "${TMPDIR:-/tmp}/demo-catalogue.XXXXXX")
trap 'bash "$sandbox" stop "$dir" >/dev/null 2>&1 || true; rm -rf "$dir"' EXIT
SANDBOX_TEMPLATE=$template SANDBOX_OWNER_PID=$$ bash "$sandbox" start "$dir" >/dev/null
bash "$sandbox" seed "$dir" "$demo"
ask() { bash "$sandbox" sql "$dir" "$1"; }
expect() {
    local got
    got=$(ask "$2")
    [[ $got == "$3" ]] || { echo "$1: got '$got', expected '$3'" >&2; exit 1; }
}
expect "databases" "SELECT GROUP_CONCAT(SCHEMA_NAME ORDER BY SCHEMA_NAME) FROM information_schema.SCHEMATA
                    WHERE SCHEMA_NAME NOT IN ('information_schema', 'mysql', 'performance_schema', 'sys', 'test')" \
       "archive,bookshop,münchen_2024,scratch,weather station"
expect "foreign keys" "SELECT COUNT(*), SUM(TABLE_NAME = REFERENCED_TABLE_NAME), SUM(UNIQUE_CONSTRAINT_SCHEMA <> CONSTRAINT_SCHEMA)
                       FROM information_schema.REFERENTIAL_CONSTRAINTS" $'7\t1\t1'
expect "a key of two columns" "SELECT COUNT(*) FROM information_schema.KEY_COLUMN_USAGE
                               WHERE CONSTRAINT_NAME = 'reminder_loan' AND REFERENCED_TABLE_NAME = 'loans'" "2"
expect "the view" "SELECT TABLE_NAME FROM information_schema.VIEWS WHERE TABLE_SCHEMA = 'bookshop'" "books_by_author"
expect "the routines" "SELECT GROUP_CONCAT(ROUTINE_TYPE, ' ', ROUTINE_NAME ORDER BY ROUTINE_NAME)
                       FROM information_schema.ROUTINES WHERE ROUTINE_SCHEMA = 'bookshop'" "FUNCTION books_of,PROCEDURE lend_book"
expect "many tables" "SELECT COUNT(*) >= 300 FROM information_schema.TABLES WHERE TABLE_SCHEMA = 'archive'" "1"
expect "no leftover routine" "SELECT COUNT(*) FROM information_schema.ROUTINES WHERE ROUTINE_SCHEMA = 'archive'" "0"
