#!/usr/bin/env bash
# Sets the machine up, builds both builds and runs every test: the Windows
# build under Wine (with one wineserver and an Xvfb display for the run), the
# native build under the sanitizers, and the test peers' own tests.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bash "$here/setup.sh"
. "$here/env.sh"
. "$here/wine-session.sh"

jobs=$(nproc)
build="$RUVO_ROOT/build"

cmake -S "$RUVO_ROOT" -B "$build/win" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$RUVO_ROOT/cmake/mingw-i686.cmake" >/dev/null
cmake --build "$build/win" -j "$jobs"
cmake -S "$RUVO_ROOT" -B "$build/native" -G Ninja -DCMAKE_CXX_COMPILER=g++ -DCMAKE_C_COMPILER=gcc >/dev/null
cmake --build "$build/native" -j "$jobs"

summary="$build/summary.txt"
: > "$summary"
status=0

# run_suite NAME COMMAND...: runs one suite and keeps its pass and fail counts
# (from ctest's or unittest's closing lines).
run_suite() {
  local name=$1; shift
  local out="$build/$name.log" rc=0
  echo "== $name"
  set +e
  "$@" 2>&1 | tee "$out"
  rc=${PIPESTATUS[0]}
  set -e
  [ "$rc" -eq 0 ] || status=1
  awk -v rc="$rc" '
    /tests passed, [0-9]+ tests failed out of/ { failed = $4; total = $NF; ctest = 1 }
    /^Ran [0-9]+ tests? in/ { total = $2 }
    /^FAILED \(/ { n = split($0, parts, /[=,)]/); for (i = 2; i <= n; i += 2) failed += parts[i] }
    END { if (rc != 0 && failed == 0) failed = 1; printf "%d %d\n", total - failed, failed }
  ' "$out" >> "$summary"
}

wine_session_start
trap wine_session_stop EXIT
run_suite windows ctest --test-dir "$build/win" --output-on-failure -j "$jobs"
run_suite native env ASAN_OPTIONS=detect_leaks=1 ctest --test-dir "$build/native" --output-on-failure -j "$jobs"
run_suite peers "$RUVO_PYTHON" -m unittest discover -s "$RUVO_ROOT/tools" -p 'test_*.py'

awk '{p+=$1; f+=$2} END {printf "%d passed, %d failed\n", p, f}' "$summary"
exit $status
