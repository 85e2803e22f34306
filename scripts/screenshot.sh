#!/usr/bin/env bash
# Makes docs/screenshot.png: the window on the demo catalogue, drawn on a
# virtual display after "list database", "list tables", "list fields" and
# "Build Tree" with a database, a table and both of its groups opened;
# docs/screenshot-filled.png: the same at 1600 x 1000 with "Fill the Window"
# on; and docs/login-dialog.png: the login dialog as the window first shows it.
set -euo pipefail

readonly SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
readonly SCRIPTS="$SOURCE/scripts"
readonly TOOL="$SOURCE/build/tests/app/window_screenshot"

bash "$SCRIPTS/build.sh" normal

SERVER_DIR="$(mktemp -d "${TMPDIR:-/tmp}/catalogue-shot.XXXXXX")"
trap 'bash "$SCRIPTS/sandbox-server.sh" stop "$SERVER_DIR" || true; rm -rf "$SERVER_DIR"' EXIT
PORT="$(bash "$SCRIPTS/sandbox-server.sh" start "$SERVER_DIR")"
bash "$SCRIPTS/sandbox-server.sh" seed "$SERVER_DIR" "$SCRIPTS/demo-catalogue.sql"

mkdir -p "$SOURCE/docs"
xvfb-run -a -s "-screen 0 1024x768x24" "$TOOL" "$PORT" "$SOURCE/docs/screenshot.png"
echo "wrote docs/screenshot.png"
xvfb-run -a -s "-screen 0 1920x1200x24" "$TOOL" --filled "$PORT" "$SOURCE/docs/screenshot-filled.png"
echo "wrote docs/screenshot-filled.png"
xvfb-run -a -s "-screen 0 1024x768x24" "$TOOL" --login "$SOURCE/docs/login-dialog.png"
echo "wrote docs/login-dialog.png"
