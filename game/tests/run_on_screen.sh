#!/bin/sh
# Runs a Windows test program on an X display of its own of a given size:
#   run_on_screen.sh WIDTH HEIGHT program [arguments]
# The program gets a Wine prefix and wine server of its own too: the screen's
# size is state of the wine server, which the other tests must not see
# change. Xvfb keeps its screen in a file (XWD) that the test reads back as
# the screenshot (RUVO_TEST_FRAMEBUFFER, a Windows path).
width=$1
height=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
template=${RUVO_CACHE:-/var/cache/ruvo}/wineprefix
dir=$(mktemp -d "${TMPDIR:-/tmp}/ruvo-screen.XXXXXX") || exit 125
cp -a "$template" "$dir/prefix" || { rm -rf "$dir"; exit 125; }
# Xvfb takes the first free display itself and says which.
Xvfb -displayfd 3 -screen 0 "${width}x${height}x24" -fbdir "$dir" -nolisten tcp 3>"$dir/display" </dev/null >/dev/null 2>&1 &
xvfb=$!
i=0
while [ ! -s "$dir/display" ] && [ $i -lt 100 ]; do
  sleep 0.1
  i=$((i + 1))
done
n=$(head -n 1 "$dir/display")
if [ -z "$n" ]; then
  kill "$xvfb" 2>/dev/null
  rm -rf "$dir"
  exit 125
fi
export DISPLAY=":$n" WINEPREFIX="$dir/prefix"
export RUVO_TEST_FRAMEBUFFER="Z:$(echo "$dir" | tr / '\\')\\Xvfb_screen0"
wineserver -p </dev/null >/dev/null 2>&1
"$root/scripts/wine-test.sh" "$@"
rc=$?
wineserver -k </dev/null >/dev/null 2>&1
wineserver -w </dev/null >/dev/null 2>&1
kill "$xvfb" 2>/dev/null
wait "$xvfb" 2>/dev/null
rm -rf "$dir"
exit $rc
