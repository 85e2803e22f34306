#!/usr/bin/env bash
# Installs what building, testing and running the program need on Debian 12, and only what is
# missing. Needs root (uses sudo when run as another user and sudo is there).
#
# The MariaDB server comes as its core package: the tests and the demo start their own server in
# a throwaway directory, and the full server package would also set up a system service.
#
# The program reaches servers behind an SSH host through OpenSSH's client. The tests start an sshd
# of their own on a loopback port, so OpenSSH's server is installed without its system service:
# while it is installed no service may start (policy-rc.d), and a service it set up is disabled.
set -euo pipefail

readonly PACKAGES=(
    build-essential g++ cmake ninja-build pkg-config lld
    libgtest-dev libgmock-dev libbenchmark-dev
    qt6-base-dev fonts-dejavu-core xvfb xauth
    libmariadb3 libmariadb-dev mariadb-server-core mariadb-client
    clang libclang-rt-14-dev valgrind python3
    dpkg-dev lintian desktop-file-utils appstream file man-db
    openssl
    # the keyring: qtkeychain (it loads libsecret), and for its tests a private session bus
    # with gnome-keyring's Secret Service on it
    qtkeychain-qt6-dev libqt6keychain1 libsecret-1-0 gnome-keyring dbus-daemon
    # servers behind SSH: the client; the server for the tests only
    openssh-client openssh-server
)

installed() {
    dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
}

missing=()
for package in "${PACKAGES[@]}"; do
    installed "$package" || missing+=("$package")
done

if ((${#missing[@]} == 0)); then
    echo "install-deps: everything needed is installed"
    exit 0
fi

echo "install-deps: installing ${missing[*]}"
if [[ $EUID -eq 0 ]]; then
    as_root=()
elif command -v sudo >/dev/null; then
    as_root=(sudo)
else
    echo "install-deps: run as root, or install: apt-get install ${missing[*]}" >&2
    exit 1
fi

# Whether openssh-server is among the packages to install.
installs_sshd=0
[[ " ${missing[*]} " == *" openssh-server "* ]] && installs_sshd=1

# While this script installs, no service starts, unless the machine has a policy of its own.
policy=/usr/sbin/policy-rc.d
own_policy=0
if ((installs_sshd)) && [[ ! -e $policy ]]; then
    printf '#!/bin/sh\n# Left by install-deps while it runs: no service starts.\nexit 101\n' |
        "${as_root[@]}" tee "$policy" >/dev/null
    "${as_root[@]}" chmod 0755 "$policy"
    own_policy=1
    trap '"${as_root[@]}" rm -f "$policy"' EXIT
fi

export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -q --no-install-recommends "${missing[@]}"

# The service that openssh-server set up stays off; where systemd does not run this does nothing.
if ((installs_sshd)) && command -v systemctl >/dev/null; then
    "${as_root[@]}" systemctl disable --now ssh.service ssh.socket >/dev/null 2>&1 || true
fi
((own_policy)) && "${as_root[@]}" rm -f "$policy"
trap - EXIT
