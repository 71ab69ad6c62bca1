#!/bin/sh
# wine-run.sh PREFIX PROGRAM [ARGUMENT...]: runs a Windows program under Wine (wine64) in the
# Wine prefix PREFIX. The first start creates the prefix, once even when many tests start at the
# same time, and quietly: Wine's messages about making it go to PREFIX.log.
set -eu
mkdir -p "$(dirname "$1")"
# Wine takes only an absolute prefix.
prefix=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
shift
export WINEPREFIX="$prefix"
export WINEDEBUG=-all
# No Mono and no Gecko: nothing here needs .NET or a browser engine, and Wine would offer to
# download them while it makes the prefix.
export WINEDLLOVERRIDES="mscoree,mshtml="
# Tests need no windows; without a display Wine opens none.
unset DISPLAY WAYLAND_DISPLAY
# Wine hands a program no variable whose name starts with QT_, but it hands QT_X for WINEQT_X.
for name in $(env | sed -n 's/^\(QT_[A-Za-z0-9_]*\)=.*/\1/p'); do
    export "WINE$name=$(printenv "$name")"
done

wine=$(command -v wine64 || true)
[ -n "$wine" ] || wine=/usr/lib/wine/wine64
if [ ! -x "$wine" ]; then
    echo "wine-run.sh: wine64 not found; install Debian's wine64 package (scripts/setup.sh does)" >&2
    exit 127
fi
wineserver=$(dirname "$wine")/wineserver
[ -x "$wineserver" ] || wineserver=wineserver

if [ ! -f "$prefix/system.reg" ]; then
    (
        flock 9
        if [ ! -f "$prefix/system.reg" ]; then
            "$wine" wineboot --init >"$prefix.log" 2>&1
            # The registry is written when the server ends.
            "$wineserver" -w
        fi
    ) 9>"$prefix.lock"
fi
exec "$wine" "$@"
