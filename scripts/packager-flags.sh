# Sourced by build.sh and package.sh: sets PACKAGER_CFLAGS, PACKAGER_CXXFLAGS (each with the
# preprocessor's flags) and PACKAGER_LDFLAGS to Debian's build flags, with every hardening
# feature (bind now, among others), as a Debian packager builds the program. Empty where
# dpkg-buildflags is missing. Run from the source folder: the flags map its path away.
# Debian's full debugging information (-g) becomes line tables only (-g1): the package is
# stripped, so it would never ship, and the compiler makes the same code with either; line tables
# keep a crash's or valgrind's report readable in the build tree at hardly any build time, where
# -g makes the program's code take 40% longer to build.
PACKAGER_CFLAGS=""
PACKAGER_CXXFLAGS=""
PACKAGER_LDFLAGS=""
if command -v dpkg-buildflags >/dev/null; then
    packager_flags() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"; }
    PACKAGER_CFLAGS="$(packager_flags CFLAGS) $(packager_flags CPPFLAGS)"
    PACKAGER_CXXFLAGS="$(packager_flags CXXFLAGS) $(packager_flags CPPFLAGS)"
    PACKAGER_LDFLAGS="$(packager_flags LDFLAGS)"
    for flags in PACKAGER_CFLAGS PACKAGER_CXXFLAGS; do
        words=" ${!flags} "
        words=${words// -g / -g1 }
        words=${words# }
        printf -v "$flags" '%s' "${words% }"
    done
    unset -f packager_flags
    unset flags words
fi
