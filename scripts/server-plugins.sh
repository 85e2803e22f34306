#!/usr/bin/env bash
# The server's authentication plugins that the core server package lacks, for a sandbox server:
#
#   server-plugins.sh DIR    make DIR a plugin directory holding auth_ed25519.so; prints DIR
#
# The plugin ships in Debian's mariadb-server package, whose installation would also set up a
# system service. So the package is only downloaded (apt-get download, the version of the
# installed mariadb-server-core first) and unpacked with dpkg -x; nothing is installed and no
# server is started. A DIR that already holds the plugin is used as it is, so one download serves
# a whole test run. If the package lists are stale, they are updated first (as root, or via sudo).
set -euo pipefail

readonly PLUGIN=auth_ed25519.so

die() { echo "server-plugins: $*" >&2; exit 1; }

# Downloads mariadb-server (VERSION, or the candidate when empty) into the current directory.
download() {
    local version=$1
    apt-get download "mariadb-server${version:+=$version}" >/dev/null 2>&1
}

update_lists() {
    if [[ $EUID -eq 0 ]]; then
        apt-get update -q >/dev/null
    elif command -v sudo >/dev/null; then
        sudo apt-get update -q >/dev/null
    else
        return 1
    fi
}

fetch() {
    local dir=$1 work version
    work=$(mktemp -d)
    version=$(dpkg-query -W -f='${Version}' mariadb-server-core 2>/dev/null || true)
    (
        cd "$work"
        download "$version" || download "" ||
            { update_lists && { download "$version" || download ""; }; }
    ) || { rm -rf "$work"; die "cannot download the mariadb-server package"; }
    dpkg -x "$work"/mariadb-server_*.deb "$work/root"
    local found
    found=$(find "$work/root" -name "$PLUGIN" -print -quit)
    [[ -n $found ]] && cp "$found" "$dir/$PLUGIN.part"
    rm -rf "$work"
    [[ -n $found ]] || die "the mariadb-server package holds no $PLUGIN"
    mv "$dir/$PLUGIN.part" "$dir/$PLUGIN"
}

main() {
    (($# == 1)) || { sed -n '2,4p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }
    local dir=$1
    mkdir -p "$dir"
    dir=$(cd "$dir" && pwd)
    # One fetch at a time: parallel tests share DIR.
    exec 9>"$dir/.lock"
    flock 9
    [[ -r $dir/$PLUGIN ]] || fetch "$dir"
    echo "$dir"
}

main "$@"
