#!/usr/bin/env bash
# Shows the program on a small sample catalogue: installs what is missing, builds the program
# only (Release, in build-demo/; no tests or benchmarks), starts a throwaway server on
# 127.0.0.1:3306 (root, empty password) unless one already listens there, opens the window, and
# stops the server it started when the window closes.
set -euo pipefail

readonly SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
readonly SCRIPTS="$SOURCE/scripts"
readonly BUILD="$SOURCE/build-demo"
readonly APP="$BUILD/app/catalogue-browser"
readonly PORT=3306

port_in_use() {
    (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

SERVER_DIR=""
stop_server() {
    [[ -n $SERVER_DIR ]] || return 0
    echo "demo: stopping the sample server"
    bash "$SCRIPTS/sandbox-server.sh" stop "$SERVER_DIR" || true
    rm -rf "$SERVER_DIR"
}
trap stop_server EXIT
trap 'exit 130' INT TERM

start_server() {
    if port_in_use "$PORT"; then
        echo "demo: a server already listens on 127.0.0.1:$PORT; the window will use it" \
            "(with that server's own users and passwords); no sample catalogue is added"
        return
    fi
    SERVER_DIR="$(mktemp -d "${TMPDIR:-/tmp}/catalogue-demo.XXXXXX")"
    bash "$SCRIPTS/sandbox-server.sh" start "$SERVER_DIR" "$PORT" >/dev/null
    bash "$SCRIPTS/sandbox-server.sh" seed "$SERVER_DIR" "$SCRIPTS/demo-catalogue.sql"
    echo "demo: sample server on 127.0.0.1:$PORT, user root, empty password"
}

run_window() {
    if [[ ! -x $APP ]]; then
        echo "demo: the window is not there yet ($APP was not built)"
        return
    fi
    if [[ -n ${DISPLAY:-}${WAYLAND_DISPLAY:-} ]]; then
        "$APP" || true
    else
        echo "demo: no display; the window runs on a virtual one (xvfb-run), Ctrl-C ends the demo"
        xvfb-run -a "$APP" || true
    fi
}

build_program() {
    echo "demo: building the program only (build-demo/, Release); the first build takes about two minutes"
    mkdir -p "$BUILD"
    cmake -S "$SOURCE" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DCATALOGUE_TESTS=OFF \
        -DCATALOGUE_BENCH=OFF >"$BUILD/configure.log" 2>&1 ||
        { cat "$BUILD/configure.log"; exit 1; }
    cmake --build "$BUILD" -j "$(nproc)" --target catalogue-browser
}

echo "demo: installing what is missing"
bash "$SCRIPTS/install-deps.sh"
build_program
start_server
run_window
