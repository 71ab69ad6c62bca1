#!/bin/sh
# wine-run.sh PREFIX [--display] [--path DIR]... PROGRAM [ARGUMENT...]: runs a Windows program
# under Wine (wine64) in the Wine prefix PREFIX; each --path DIR (a folder of this machine) is
# searched for the DLLs the program needs, as Windows searches PATH. --display: the program's
# windows go to the X display in DISPLAY; otherwise it gets none. The first start creates the prefix, once even when many tests start at the
# same time, and quietly: Wine's messages about making it go to PREFIX.log.
set -eu
mkdir -p "$(dirname "$1")"
# Wine takes only an absolute prefix.
prefix=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
shift
display=false
if [ "${1:-}" = --display ]; then
    display=true
    shift
fi
dll_path=
while [ "${1:-}" = --path ]; do
    # Wine reads this machine's folders as drive Z:.
    dll_path="${dll_path:+$dll_path;}Z:$(printf '%s' "$2" | tr / '\\')"
    shift 2
done
[ -z "$dll_path" ] || export WINEPATH="$dll_path${WINEPATH:+;$WINEPATH}"
export WINEPREFIX="$prefix"
export WINEDEBUG=-all
# No Mono and no Gecko: nothing here needs .NET or a browser engine, and Wine would offer to
# download them while it makes the prefix. No menu builder: it would copy every Start-menu entry
# and file association the prefix gets (the installer's among them) into this machine's own
# menus and MIME database, in the home folder of whoever runs the tests.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# Tests need no windows; without a display Wine opens none.
unset WAYLAND_DISPLAY
$display || unset DISPLAY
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
# The server for this prefix, started here when none runs yet (another, already running, makes
# this one end at once), so that what it prints goes to PREFIX.server.log and not into the
# output of whichever program happened to start it.
"$wineserver" >>"$prefix.server.log" 2>&1 </dev/null || true
exec "$wine" "$@"
