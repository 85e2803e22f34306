# Sourced by build.sh and package.sh: sets PACKAGER_CFLAGS, PACKAGER_CXXFLAGS (each with the
# preprocessor's flags) and PACKAGER_LDFLAGS to Debian's build flags, with every hardening
# feature (bind now, among others), as a Debian packager builds the program. Empty where
# dpkg-buildflags is missing. Run from the source folder: the flags map its path away.
PACKAGER_CFLAGS=""
PACKAGER_CXXFLAGS=""
PACKAGER_LDFLAGS=""
if command -v dpkg-buildflags >/dev/null; then
    packager_flags() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"; }
    PACKAGER_CFLAGS="$(packager_flags CFLAGS) $(packager_flags CPPFLAGS)"
    PACKAGER_CXXFLAGS="$(packager_flags CXXFLAGS) $(packager_flags CPPFLAGS)"
    PACKAGER_LDFLAGS="$(packager_flags LDFLAGS)"
    unset -f packager_flags
fi
