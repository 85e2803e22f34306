#!/usr/bin/env bash
# Installs what is missing, then builds the Debian package in build-package/ as a packager does:
# Release with Debian's build flags, the program only (no tests, no benchmarks), the client
# library named where Debian's libmariadb3 puts it. Then runs lintian on it, which must report
# no errors.
#
#   package.sh           build and lint; the last line is the package's path
#   package.sh --check   also unpack it into a throwaway root and check what is installed there:
#                        the desktop entry, the metainfo, the client library location stored in
#                        the installed program, and that the installed program starts offscreen
#                        and stays up until it is stopped
#   --tree DIR           (before or after --check) make the package from the tree DIR instead,
#                        built with the same flags and library (build.sh's build/), when DIR's
#                        configuration says so; otherwise build build-package/ as above
set -euo pipefail

readonly SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
readonly BUILD="$SOURCE/build-package"
readonly CLIENT_LIBRARY_NAME=libmariadb.so.3
cd "$SOURCE"

die() { echo "package: $*" >&2; exit 1; }

usage() { echo "usage: package.sh [--check] [--tree DIR]" >&2; exit 2; }
check=false
TREE=""
while (($# > 0)); do
    case $1 in
    --check) check=true ;;
    --tree)
        (($# > 1)) || usage
        TREE=$(realpath -m "$2")
        shift
        ;;
    *) usage ;;
    esac
    shift
done

# Prints the value of one entry of the CMake cache of tree $1.
cached() { sed -n "s/^$2:[A-Z]*=//p" "$1/CMakeCache.txt"; }

# Whether tree $1 was configured as build_package configures build-package/ (its tests and
# benchmarks aside, which install nothing).
built_as_packaged() {
    local tree=$1
    [[ -f $tree/CMakeCache.txt ]] &&
        [[ $(cached "$tree" CMAKE_BUILD_TYPE) == Release ]] &&
        [[ $(cached "$tree" CMAKE_CXX_FLAGS) == "$PACKAGER_CXXFLAGS" ]] &&
        [[ $(cached "$tree" CMAKE_C_FLAGS) == "$PACKAGER_CFLAGS" ]] &&
        [[ $(cached "$tree" CMAKE_EXE_LINKER_FLAGS) == "$PACKAGER_LDFLAGS"* ]] &&
        [[ $(cached "$tree" CATALOGUE_CLIENT_LIBRARY_DIR) == "$CLIENT_LIBRARY_DIR" ]] &&
        [[ $(cached "$tree" CATALOGUE_CLIENT_LIBRARY_NAME) == "$CLIENT_LIBRARY_NAME" ]]
}

build_package() {
    echo "== building the package in build-package/"
    cmake -S "$SOURCE" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_C_FLAGS="$PACKAGER_CFLAGS" -DCMAKE_CXX_FLAGS="$PACKAGER_CXXFLAGS" \
        -DCMAKE_EXE_LINKER_FLAGS="$PACKAGER_LDFLAGS" \
        -DCATALOGUE_TESTS=OFF -DCATALOGUE_BENCH=OFF \
        -DCATALOGUE_CLIENT_LIBRARY_DIR="$CLIENT_LIBRARY_DIR" \
        -DCATALOGUE_CLIENT_LIBRARY_NAME="$CLIENT_LIBRARY_NAME"
    cmake --build "$BUILD" -j "$(nproc)"
    make_deb "$BUILD"
}

# Makes the package of the program built in tree $1.
make_deb() {
    rm -f "$1"/*.deb
    (cd "$1" && cpack -G DEB) || die "cpack failed"
    DEB=$(ls "$1"/*.deb)
}

# The package from TREE when it was built as build_package builds, else from build-package/.
package() {
    if [[ -n $TREE ]] && built_as_packaged "$TREE"; then
        echo "== making the package from $(basename "$TREE")/, built with the packager's flags"
        cmake --build "$TREE" -j "$(nproc)" --target catalogue-browser catalogue-browser-askpass
        make_deb "$TREE"
        return
    fi
    [[ -n $TREE ]] && echo "package: $(basename "$TREE")/ was not built as the package is; building build-package/"
    build_package
}

lint() {
    echo "== lintian $(basename "$DEB")"
    # Errors fail; warnings are printed for the reader.
    lintian --fail-on error --tag-display-limit 0 "$DEB"
}

# Checks the package unpacked into a throwaway root, removed again afterwards.
check_installed() {
    local root status=0
    root="$(mktemp -d "${TMPDIR:-/tmp}/catalogue-package.XXXXXX")"
    check_root "$root" || status=$?
    rm -rf "$root"
    return "$status"
}

check_root() {
    local root=$1 program="$1/usr/bin/catalogue-browser"
    echo "== unpacking into a throwaway root"
    dpkg -x "$DEB" "$root"
    [[ " $(dpkg-deb -f "$DEB" Depends) " =~ [\ ,]libmariadb3[\ ,] ]] || die "Depends lacks libmariadb3"
    [[ -x $program ]] || die "no usr/bin/catalogue-browser in the package"
    desktop-file-validate "$root/usr/share/applications/catalogue-browser.desktop"
    appstreamcli validate --no-net "$root"/usr/share/metainfo/*.metainfo.xml
    [[ -f $root/usr/share/icons/hicolor/scalable/apps/catalogue-browser.svg ]] || die "no icon"
    man -l -Tutf8 "$root/usr/share/man/man1/catalogue-browser.1.gz" >/dev/null
    # The window's built-in description is text in the program: it must name Debian's library.
    # (Read whole first: grep -q ending a pipe early would fail it under pipefail.)
    local texts
    texts=$(strings "$program")
    grep -qxF "    LibraryPath = '$CLIENT_LIBRARY_DIR'" <<<"$texts" ||
        die "the installed program does not name $CLIENT_LIBRARY_DIR"
    grep -qxF "    ServerOption.DirectConnection.LibraryName = '$CLIENT_LIBRARY_NAME'" <<<"$texts" ||
        die "the installed program does not name $CLIENT_LIBRARY_NAME"
    echo "package: the installed program loads $CLIENT_LIBRARY_DIR/$CLIENT_LIBRARY_NAME"
    check_starts "$program"
}

# A missing library or Qt plugin ends the program at once; a good one waits for its user.
check_starts() {
    local program=$1 runtime pid status=0
    runtime="$(mktemp -d)"
    echo "== starting the installed program offscreen"
    QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$runtime" "$program" </dev/null &
    pid=$!
    sleep 3
    if kill -0 "$pid" 2>/dev/null; then
        kill -TERM "$pid"
        wait "$pid" || true
        echo "package: the installed program was still running after 3 s"
    else
        wait "$pid" || status=$?
        echo "package: the installed program ended within 3 s (exit $status)" >&2
        status=1
    fi
    rm -rf "$runtime"
    return "$status"
}

bash "$SOURCE/scripts/install-deps.sh"
# Where Debian's libmariadb3 puts the library (dpkg-architecture comes with what was installed).
CLIENT_LIBRARY_DIR="/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)"
readonly CLIENT_LIBRARY_DIR
source "$SOURCE/scripts/packager-flags.sh"
package
lint
if $check; then check_installed; fi
echo "$DEB"
