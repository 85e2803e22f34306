#!/bin/sh
# rooms.sh APP_FOLDER
# Passes only when each room of the program includes headers of itself and of
# the rooms before it in ROOMS alone: arrows only down. Prints every include
# that breaks the rule.
set -u
export LC_ALL=C
app=$1
ROOMS="startup requests login tree details find window"
[ -d "$app/window" ] || { echo "no rooms in $app" >&2; exit 1; }
status=0
below=""
for room in $ROOMS; do
    [ -d "$app/$room" ] || { echo "$app/$room is missing" >&2; status=1; continue; }
    may="$below $room"
    below="$below $room"
    for used in $(grep -ho '#include "app/[a-z]*/' "$app/$room"/*.h "$app/$room"/*.cpp 2>/dev/null |
                  sed 's#.*"app/##; s#/$##' | sort -u); do
        case " $may " in
        *" $used "*) ;;
        *)
            grep -Hn "#include \"app/$used/" "$app/$room"/*.h "$app/$room"/*.cpp >&2
            echo "app/$room may not include app/$used/" >&2
            status=1
            ;;
        esac
    done
done
exit $status
