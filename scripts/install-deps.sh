#!/usr/bin/env bash
# Installs what building, testing and running the program need on Debian 12, and only what is
# missing. Needs root (uses sudo when run as another user and sudo is there).
#
# The MariaDB server comes as its core package: the tests and the demo start their own server in
# a throwaway directory, and the full server package would also set up a system service.
set -euo pipefail

readonly PACKAGES=(
    build-essential g++ cmake pkg-config lld
    libgtest-dev libgmock-dev libbenchmark-dev
    qt6-base-dev fonts-dejavu-core xvfb xauth
    libmariadb3 libmariadb-dev mariadb-server-core mariadb-client
    clang libclang-rt-14-dev valgrind python3
    dpkg-dev lintian desktop-file-utils appstream file man-db
    openssl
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

export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -q --no-install-recommends "${missing[@]}"
