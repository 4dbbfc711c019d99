#!/usr/bin/env bash
# Builds the Windows build and prints the speed figures beside their targets.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bash "$here/setup.sh"
. "$here/env.sh"
build="$RUVO_ROOT/build/win"
cmake -S "$RUVO_ROOT" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$RUVO_ROOT/cmake/mingw-i686.cmake" >/dev/null
cmake --build "$build" -j "$(nproc)" --target messaging_bench connection_bench wispui_pixel_bench wispui_image_bench wispui_paint_bench game_engine_bench
. "$here/wine-session.sh"
wine_session_start
trap wine_session_stop EXIT
wine "$build/messaging/bench/messaging_bench.exe"
wine "$build/messaging/bench/connection_bench.exe"
wine "$build/core/wispui_pixel_bench.exe"
wine "$build/core/wispui_image_bench.exe"
wine "$build/core/wispui_paint_bench.exe"
wine "$build/game/game_engine_bench.exe"
