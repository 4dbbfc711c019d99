#!/usr/bin/env bash
# Runs the game as its users have it: sets the machine up, builds what is
# missing, starts the table server, the test lobby and the client, and plays
# a round. With a display a person plays at seat 2 against two scripted
# seats; without one the round runs under Xvfb with the auto-player, and the
# screenshots of its main moments and an animation of the board (a PNG
# series) are left in a folder named at the end. Every process started here
# is stopped when it ends or is interrupted.
#
#   scripts/run.sh [--clients 3] [--spectator] [--proxy socks4|socks5|socks5-login|microsocks|http]
#                  [--rounds N] [--auto] [--out DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

auto=0
out=""
pass=()
while [ $# -gt 0 ]; do
  case "$1" in
    --auto) auto=1 ;;
    --out) out=${2:?"--out needs a folder"}; shift ;;
    --clients|--proxy|--rounds) pass+=("$1" "${2:?"$1 needs a value"}"); shift ;;
    --spectator) pass+=("$1") ;;
    -h|--help) sed -n '2,12p' "$0"; exit 0 ;;
    *) echo "run.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done

bash "$here/setup.sh"
. "$here/env.sh"
. "$here/wine-session.sh"

build="$RUVO_ROOT/build/win"
if [ ! -f "$build/Ruvo/Ruvo.exe" ] || [ ! -f "$build/tools/testlobby/testlobby.exe" ]; then
  cmake -S "$RUVO_ROOT" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$RUVO_ROOT/cmake/mingw-i686.cmake" >/dev/null
  cmake --build "$build" -j "$(nproc)" --target Ruvo testlobby
fi

run_dir=$(mktemp -d "${TMPDIR:-/tmp}/ruvo-run.XXXXXX")
xvfb_pid=""
stop_all() {
  wineserver -k </dev/null >/dev/null 2>&1 || true
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
  # The run's own prefix goes; the logs and the screenshots stay.
  rm -rf "$run_dir/prefix"
}
trap stop_all EXIT
trap 'exit 130' INT TERM

# The run has a Wine prefix of its own, so that it never shares a wineserver
# with tests or other runs.
export WINEPREFIX="$run_dir/prefix"
cp -a "$RUVO_CACHE/wineprefix" "$WINEPREFIX"

if [ -n "${DISPLAY:-}" ] && [ "$auto" -eq 0 ]; then
  wineserver -p </dev/null >/dev/null 2>&1 || true
  "$RUVO_PYTHON" "$RUVO_ROOT/tools/playround.py" --program-dir "$build/Ruvo" \
    --lobby "$build/tools/testlobby/testlobby.exe" --work-dir "$run_dir/work" --person "${pass[@]}"
else
  wine_session_start
  xvfb_pid=$RUVO_XVFB_PID
  shots=${out:-$run_dir/shots}
  "$RUVO_PYTHON" "$RUVO_ROOT/tools/playround.py" --program-dir "$build/Ruvo" \
    --lobby "$build/tools/testlobby/testlobby.exe" --work-dir "$run_dir/work" --shots "$shots" "${pass[@]}"
  echo "Screenshots and the animation are in $shots (the run's logs in $run_dir/work)"
fi
