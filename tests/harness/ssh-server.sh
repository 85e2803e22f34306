#!/usr/bin/env bash
# A throwaway OpenSSH server for tests, on a free loopback port, with its own host key and
# config; it lets the current user in with the keys it makes, and forwards ports.
#
#   ssh-server.sh DIR PASSPHRASE
#
# Makes in DIR: host_key(.pub), client_key (no passphrase), locked_key (PASSPHRASE), other_key
# (not authorised), authorized_keys, sshd_config, sshd.log; prints the port as its first line and
# runs until it gets SIGTERM or the process that started it ends, then stops the server.
set -euo pipefail

dir=$1
passphrase=$2
owner=$PPID
user=$(id -un)

keygen() { ssh-keygen -q -t ed25519 -C "$1" -N "$2" -f "$dir/$1"; }
keygen host_key ''
keygen client_key ''
keygen locked_key "$passphrase"
keygen other_key ''
cat "$dir/client_key.pub" "$dir/locked_key.pub" >"$dir/authorized_keys"

# As root, sshd wants its privilege separation directory.
if [[ $EUID -eq 0 && ! -d /run/sshd ]]; then
    mkdir -p -m 0755 /run/sshd
fi

free_port() {
    python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

for _ in 1 2 3 4 5; do
    port=$(free_port)
    cat >"$dir/sshd_config" <<CONFIG
ListenAddress 127.0.0.1:$port
HostKey $dir/host_key
AuthorizedKeysFile $dir/authorized_keys
AllowUsers $user
PidFile none
UsePAM no
StrictModes no
PasswordAuthentication no
KbdInteractiveAuthentication no
PubkeyAuthentication yes
PermitRootLogin prohibit-password
AllowTcpForwarding yes
LogLevel INFO
CONFIG
    /usr/sbin/sshd -f "$dir/sshd_config" -D -e 2>"$dir/sshd.log" &
    pid=$!
    until grep -q 'Server listening' "$dir/sshd.log" 2>/dev/null || ! kill -0 "$pid" 2>/dev/null; do
        sleep 0.05
    done
    if kill -0 "$pid" 2>/dev/null; then
        break
    fi
    pid=
done
if [[ -z ${pid:-} ]]; then
    cat "$dir/sshd.log" >&2
    echo "ssh-server: sshd did not start" >&2
    exit 1
fi

trap 'kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; exit 0' TERM INT
echo "$port"
while kill -0 "$owner" 2>/dev/null && kill -0 "$pid" 2>/dev/null; do
    sleep 0.5 &
    wait $! || true
done
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
