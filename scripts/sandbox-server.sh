#!/usr/bin/env bash
# A throwaway MariaDB server that lives in one directory, for tests, benchmarks and the demo.
#
#   sandbox-server.sh start DIR [PORT]     initialise DIR (first time only), start the server on
#                                          127.0.0.1 (a free port unless PORT is given), print the port
#   sandbox-server.sh stop DIR             stop the server started in DIR
#   sandbox-server.sh seed DIR FILE.sql    run an SQL file as root
#   sandbox-server.sh sql DIR [STATEMENT]  run a statement (or standard input) as root; prints rows
#                                          tab-separated, no column names, \t \n \\ \0 escaped
#
# root logs in from 127.0.0.1 and localhost with an empty password. No option file is read and
# nothing outside DIR is touched. With SANDBOX_OWNER_PID set, the server is stopped and DIR is
# removed as soon as that process ends, so a crashed test leaves nothing running. With
# SANDBOX_SOCKET set at start, the server's local socket is that path instead of DIR/server.sock
# (the server removes it when it stops). With SANDBOX_TEMPLATE set to a directory, a new DIR's
# data directory is a copy of the one initialised there once (for this server version), which
# saves most of a start; the template is made on first use, one maker at a time.
#
# Encryption and plugins, read at every start:
#   SANDBOX_TLS=server       the server offers TLS with a certificate for 127.0.0.1 and localhost
#   SANDBOX_TLS=other-host   ... with a certificate for another host name, from the same authority
#   SANDBOX_REQUIRE_SECURE_TRANSPORT=1   TCP logins must be encrypted (the socket still may not)
#   SANDBOX_PLUGIN_DIR, SANDBOX_PLUGINS  the server's plugin directory and the plugins it loads
#                                        at start (e.g. auth_ed25519; see server-plugins.sh)
# The certificates are made with openssl on the first start with TLS (and again once they near
# their end, two days later), in DIR/tls: ca.pem (the authority), other-ca.pem (a second
# authority that signed nothing here), server.pem and server-key.pem, other-host.pem and
# other-host-key.pem, client.pem and client-key.pem (for an account created REQUIRE X509). No key
# leaves DIR. The root client of this script trusts ca.pem.
#
# DIR holds: data/ (the data directory), server.sock, socket (its path), server.pid,
# watchdog.pid, error.log, port, server.options and client.options (what the server and the root
# client are given besides the usual), tls/.
set -euo pipefail

export PATH="$PATH:/usr/local/sbin:/usr/sbin:/sbin"
readonly SELF="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/$(basename "${BASH_SOURCE[0]}")"
readonly START_SECONDS="${SANDBOX_START_SECONDS:-60}"
readonly STOP_SECONDS="${SANDBOX_STOP_SECONDS:-30}"

die() { echo "sandbox-server: $*" >&2; exit 1; }

usage() {
    sed -n '4,10p' "$SELF" | sed 's/^# \{0,1\}//' >&2
    exit 2
}

# Options shared by the initialisation and every start: small buffers, no file system tricks
# that a container may refuse, utf8mb4 for new databases.
server_options() {
    local dir=$1
    printf '%s\n' --no-defaults "--datadir=$dir/data" "--tmpdir=$dir" \
        --innodb-buffer-pool-size=16M --innodb-log-file-size=4M \
        --innodb-use-native-aio=0 --innodb-flush-log-at-trx-commit=0 --innodb-doublewrite=0 \
        --character-set-server=utf8mb4 --collation-server=utf8mb4_general_ci \
        --skip-name-resolve
    if [[ $EUID -eq 0 ]]; then echo --user=root; fi
}

# True while PID is a live process (a zombie left for a parent to reap counts as gone).
alive() {
    local pid=$1 state
    [[ -r /proc/$pid/stat ]] || return 1
    state=$(sed 's/.*) \(.\).*/\1/' "/proc/$pid/stat" 2>/dev/null) || return 1
    [[ -n $state && $state != Z ]]
}

# True if PID is the server of DIR (guards against a reused process id).
is_server_of() {
    local pid=$1 dir=$2
    alive "$pid" && tr '\0' '\n' <"/proc/$pid/cmdline" 2>/dev/null | grep -qxF -- "--datadir=$dir/data"
}

listening_ports() {
    # Local ports of sockets in state LISTEN (0A), as decimal numbers.
    cat /proc/net/tcp /proc/net/tcp6 2>/dev/null |
        awk '$4 == "0A" { split($2, a, ":"); print a[2] }' |
        while read -r hex; do echo $((16#$hex)); done
}

# A port below the usual ephemeral range that nothing listens on.
free_port() {
    local used port
    used=" $(listening_ports | tr '\n' ' ') "
    for _ in $(seq 200); do
        port=$((20000 + (RANDOM * 32768 + RANDOM) % 12000))
        [[ $used == *" $port "* ]] || { echo "$port"; return; }
    done
    die "no free port found"
}

absolute_dir() {
    mkdir -p "$1"
    (cd "$1" && pwd)
}

# Runs mariadb-install-db for DIR/data.
install_data() {
    local dir=$1
    local -a options
    mapfile -t options < <(server_options "$dir")
    # --force: the machine's host name need not resolve; root is granted by address below.
    if ! mariadb-install-db "${options[@]}" --auth-root-authentication-method=normal \
        --skip-test-db --force >"$dir/install.log" 2>&1; then
        tail -n 20 "$dir/install.log" >&2
        die "initialising $dir/data failed (log: $dir/install.log)"
    fi
}

template_ready() {
    local template=$1 version=$2
    [[ -d $template/data/mysql && -r $template/version && $(<"$template/version") == "$version" ]]
}

# Makes TEMPLATE/data once for this server version: built aside, then renamed into place, so a
# reader sees a whole data directory or none. Makers wait for each other on TEMPLATE/lock.
make_template() {
    local template=$1 version
    version=$(mariadbd --version)
    template_ready "$template" "$version" && return
    mkdir -p "$template"
    (
        flock 9
        template_ready "$template" "$version" && exit 0
        rm -rf "$template/data" "$template/new"
        mkdir "$template/new"
        install_data "$template/new"
        echo "$version" >"$template/version"
        mv "$template/new/data" "$template/data"
        rm -rf "$template/new"
    ) 9>"$template/lock"
}

initialise() {
    local dir=$1
    [[ -d $dir/data/mysql ]] && return
    rm -rf "$dir/data"
    # Without a usable template, DIR is initialised on its own.
    if [[ -n ${SANDBOX_TEMPLATE:-} ]] && make_template "$SANDBOX_TEMPLATE" &&
        cp -a "$SANDBOX_TEMPLATE/data" "$dir/data"; then
        return
    fi
    rm -rf "$dir/data"
    install_data "$dir"
}

client() {
    local dir=$1
    shift
    [[ -r $dir/port ]] || die "no server started in $dir"
    local -a extra=()
    [[ -r $dir/client.options ]] && mapfile -t extra <"$dir/client.options"
    mariadb --no-defaults --protocol=TCP --host=127.0.0.1 "--port=$(<"$dir/port")" \
        --user=root --default-character-set=utf8mb4 "${extra[@]}" "$@"
}

# Signs a new key's certificate for NAME with the authority AUTHORITY (both in the current
# directory); EXTENSIONS are the certificate's X.509v3 extensions.
sign_certificate() {
    local name=$1 subject=$2 authority=$3 extensions=$4
    openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj "/CN=$subject" \
        -keyout "$name-key.pem" -out "$name.csr" 2>/dev/null
    openssl x509 -req -in "$name.csr" -CA "$authority.pem" -CAkey "$authority-key.pem" \
        -set_serial "0x$(openssl rand -hex 8)" -days 2 -extfile <(printf '%s\n' "$extensions") \
        -out "$name.pem" 2>/dev/null
    rm -f "$name.csr"
}

new_authority() {
    local name=$1 subject=$2
    openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 \
        -subj "/CN=$subject" -addext basicConstraints=critical,CA:TRUE \
        -addext keyUsage=critical,keyCertSign,cRLSign -keyout "$name-key.pem" -out "$name.pem" 2>/dev/null
}

# The throwaway authorities and certificates of DIR/tls, made again when they end within an hour
# (they last two days; a kept DIR, as the benchmarks' is, outlives them).
make_certificates() {
    local dir=$1
    command -v openssl >/dev/null || die "openssl not found: run scripts/install-deps.sh"
    openssl x509 -checkend 3600 -noout -in "$dir/tls/client.pem" >/dev/null 2>&1 && return
    rm -rf "$dir/tls"
    mkdir -p "$dir/tls"
    (
        cd "$dir/tls"
        umask 077
        new_authority ca "Catalogue test authority"
        new_authority other-ca "Catalogue other test authority"
        sign_certificate server 127.0.0.1 ca "subjectAltName=IP:127.0.0.1,DNS:localhost"
        sign_certificate other-host other-host.invalid ca "subjectAltName=DNS:other-host.invalid"
        sign_certificate client "catalogue client" ca "extendedKeyUsage=clientAuth"
    ) || die "making certificates in $dir/tls failed"
}

# Server options for encryption and plugins from the SANDBOX_* settings; the root client's
# options go to DIR/client.options.
extra_server_options() {
    local dir=$1 tls=${SANDBOX_TLS:-}
    : >"$dir/client.options"
    case $tls in
    "") ;;
    server | other-host)
        make_certificates "$dir"
        printf '%s\n' "--ssl-ca=$dir/tls/ca.pem" "--ssl-cert=$dir/tls/$tls.pem" \
            "--ssl-key=$dir/tls/$tls-key.pem"
        echo "--ssl-ca=$dir/tls/ca.pem" >"$dir/client.options"
        ;;
    *) die "SANDBOX_TLS must be server or other-host, not $tls" ;;
    esac
    if [[ -n ${SANDBOX_REQUIRE_SECURE_TRANSPORT:-} ]]; then echo --require-secure-transport=ON; fi
    if [[ -n ${SANDBOX_PLUGIN_DIR:-} ]]; then echo "--plugin-dir=$SANDBOX_PLUGIN_DIR"; fi
    local plugin
    for plugin in ${SANDBOX_PLUGINS:-}; do echo "--plugin-load-add=$plugin"; done
}

# Starts mariadbd in its own session, detached from our output so that no caller waits on it.
launch() {
    local dir=$1 port=$2
    local -a options extra
    mapfile -t options < <(server_options "$dir")
    extra_server_options "$dir" >"$dir/server.options"
    mapfile -t extra <"$dir/server.options"
    : >"$dir/error.log"
    echo "${SANDBOX_SOCKET:-$dir/server.sock}" >"$dir/socket"
    setsid mariadbd "${options[@]}" "${extra[@]}" --bind-address=127.0.0.1 "--port=$port" \
        "--socket=$(<"$dir/socket")" "--pid-file=$dir/mariadbd.pid" "--log-error=$dir/error.log" \
        </dev/null >>"$dir/error.log" 2>&1 &
    echo $! >"$dir/server.pid"
    echo "$port" >"$dir/port"
}

# Waits until the server is ready; returns 2 if it could not bind its port, 1 on other failures.
await_ready() {
    local dir=$1 pid
    pid=$(<"$dir/server.pid")
    local deadline=$((SECONDS + START_SECONDS))
    while ((SECONDS < deadline)); do
        if grep -q 'ready for connections' "$dir/error.log"; then return 0; fi
        if ! alive "$pid"; then
            grep -qiE 'bind on tcp/ip port|address already in use' "$dir/error.log" && return 2
            return 1
        fi
        sleep 0.05
    done
    return 1
}

fail_start() {
    local dir=$1 reason=$2
    tail -n 20 "$dir/error.log" >&2 || true
    stop_server "$dir"
    die "$reason (log: $dir/error.log)"
}

# Empty-password root over TCP from 127.0.0.1 and over the socket as localhost.
open_root_login() {
    local dir=$1
    client "$dir" --execute="SELECT 1" >/dev/null 2>&1 && return
    mariadb --no-defaults "--socket=$(<"$dir/socket")" --user=root --execute="
        CREATE USER IF NOT EXISTS root@'127.0.0.1';
        ALTER USER root@'127.0.0.1' IDENTIFIED VIA mysql_native_password USING PASSWORD('');
        ALTER USER root@'localhost' IDENTIFIED VIA mysql_native_password USING PASSWORD('');
        GRANT ALL PRIVILEGES ON *.* TO root@'127.0.0.1' WITH GRANT OPTION;" ||
        fail_start "$dir" "root cannot log in"
}

# Stops the server when the owner process ends, then removes DIR, which belongs to the owner.
start_watchdog() {
    local dir=$1 owner=$2
    setsid bash -c 'tail --pid="$1" -f /dev/null
                    rm -f "$3/watchdog.pid"
                    bash "$2" stop "$3"
                    rm -rf "$3"' watchdog "$owner" "$SELF" "$dir" </dev/null >/dev/null 2>&1 &
    echo $! >"$dir/watchdog.pid"
}

stop_watchdog() {
    local dir=$1 pid
    [[ -r $dir/watchdog.pid ]] || return 0
    pid=$(<"$dir/watchdog.pid")
    rm -f "$dir/watchdog.pid"
    kill -TERM -- "-$pid" 2>/dev/null || true
}

stop_server() {
    local dir=$1 pid
    [[ -r $dir/server.pid ]] || return 0
    pid=$(<"$dir/server.pid")
    if is_server_of "$pid" "$dir"; then
        kill -TERM "$pid" 2>/dev/null || true
        local deadline=$((SECONDS + STOP_SECONDS))
        while alive "$pid" && ((SECONDS < deadline)); do sleep 0.05; done
        if alive "$pid"; then
            echo "sandbox-server: server $pid did not stop in ${STOP_SECONDS}s, killing it" >&2
            kill -KILL "$pid" 2>/dev/null || true
            while alive "$pid"; do sleep 0.05; done
        fi
    fi
    rm -f "$dir/server.pid" "$dir/server.sock"
}

cmd_start() {
    (($# >= 1 && $# <= 2)) || usage
    local dir port=${2:-} attempt status
    dir=$(absolute_dir "$1")
    ((${#dir} < 90)) || die "directory path too long for the server socket: $dir"
    [[ -r $dir/server.pid ]] && is_server_of "$(<"$dir/server.pid")" "$dir" &&
        die "a server is already running in $dir"
    initialise "$dir"
    for attempt in 1 2 3 4 5; do
        launch "$dir" "${port:-$(free_port)}"
        status=0
        await_ready "$dir" || status=$?
        [[ $status -eq 2 && -z $port ]] || break
        stop_server "$dir"
    done
    case $status in
    0) ;;
    2) fail_start "$dir" "port $(<"$dir/port") is in use" ;;
    *) fail_start "$dir" "server did not start within ${START_SECONDS}s" ;;
    esac
    open_root_login "$dir"
    if [[ -n ${SANDBOX_OWNER_PID:-} ]]; then start_watchdog "$dir" "$SANDBOX_OWNER_PID"; fi
    cat "$dir/port"
}

cmd_stop() {
    (($# == 1)) || usage
    [[ -d $1 ]] || return 0
    local dir
    dir=$(absolute_dir "$1")
    stop_watchdog "$dir"
    stop_server "$dir"
}

cmd_seed() {
    (($# == 2)) || usage
    [[ -r $2 ]] || die "cannot read $2"
    client "$1" <"$2"
}

cmd_sql() {
    (($# == 1 || $# == 2)) || usage
    if (($# == 2)); then
        client "$1" --batch --skip-column-names --execute="$2"
    else
        client "$1" --batch --skip-column-names
    fi
}

main() {
    (($# >= 1)) || usage
    local tool
    for tool in mariadbd mariadb-install-db mariadb; do
        command -v "$tool" >/dev/null || die "$tool not found: run scripts/install-deps.sh"
    done
    local command=$1
    shift
    case $command in
    start) cmd_start "$@" ;;
    stop) cmd_stop "$@" ;;
    seed) cmd_seed "$@" ;;
    sql) cmd_sql "$@" ;;
    *) usage ;;
    esac
}

main "$@"
