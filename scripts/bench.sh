#!/usr/bin/env bash
# Builds the Windows build and prints the speed figures beside their targets,
# each a ratio to a reference measured in the same run. The image figures'
# reference is Debian's native libpng, in a small native program that this
# script builds and starts beside the Windows benchmark.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bash "$here/setup.sh"
. "$here/env.sh"
build="$RUVO_ROOT/build/win"
cmake -S "$RUVO_ROOT" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$RUVO_ROOT/cmake/mingw-i686.cmake" >/dev/null
cmake --build "$build" -j "${RUVO_JOBS:-$(nproc)}" --target messaging_bench connection_bench wispui_pixel_bench wispui_image_bench wispui_paint_bench game_engine_bench
native="$RUVO_ROOT/build/bench-native"
mkdir -p "$native"
g++ -O2 -o "$native/png_reference" "$RUVO_ROOT/core/bench/PngReference.cpp" $(pkg-config --cflags --libs libpng)
. "$here/wine-session.sh"
wine_session_start
reference_pid=
stop_all() {
  [ -z "$reference_pid" ] || kill "$reference_pid" 2>/dev/null || true
  wine_session_stop
}
trap stop_all EXIT
wine "$build/messaging/bench/messaging_bench.exe"
wine "$build/messaging/bench/connection_bench.exe"
wine "$build/core/wispui_pixel_bench.exe"
coproc PNG_REFERENCE { exec "$native/png_reference"; }
reference_pid=$PNG_REFERENCE_PID
read -r -t 10 reference_port <&"${PNG_REFERENCE[0]}" || reference_port=0
wine "$build/core/wispui_image_bench.exe" "$reference_port"
wine "$build/core/wispui_paint_bench.exe"
wine "$build/game/game_engine_bench.exe"
# The game's figures: start-up, idle CPU and latency of the installed program
# at the table server, through the test lobby.
cmake --build "$build" -j "${RUVO_JOBS:-$(nproc)}" --target Ruvo testlobby
"$RUVO_PYTHON" "$RUVO_ROOT/tools/gamebench.py" --program-dir "$build/Ruvo" \
  --lobby "$build/tools/testlobby/testlobby.exe" --work-dir "$build/bench-game"
