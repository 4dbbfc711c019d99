#!/usr/bin/env bash
# Sets the machine up, builds the three builds and runs every test: the
# Windows build under Wine (with one wineserver and an Xvfb display for the
# run), the native build under the sanitizers, a short run of every fuzz
# target of the fuzz build (scripts/fuzz.sh runs them longer), and the test
# peers' own tests.
#
#   scripts/test.sh               one run of every suite
#   scripts/test.sh --repeat N    N runs in a row after one build; prints each
#                                 run's counts, then how many runs failed and
#                                 which tests failed how often
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

runs=1
case "${1:-}" in
  --repeat)
    runs=${2:?"--repeat needs a count"}
    [[ "$runs" =~ ^[1-9][0-9]*$ ]] || { echo "test.sh: --repeat takes a positive count" >&2; exit 2; }
    ;;
  "") ;;
  *) echo "usage: test.sh [--repeat N]" >&2; exit 2 ;;
esac

bash "$here/setup.sh"
. "$here/env.sh"
. "$here/wine-session.sh"

jobs=$(nproc)
build="$RUVO_ROOT/build"

cmake -S "$RUVO_ROOT" -B "$build/win" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$RUVO_ROOT/cmake/mingw-i686.cmake" >/dev/null
cmake --build "$build/win" -j "$jobs"
cmake -S "$RUVO_ROOT" -B "$build/native" -G Ninja -DCMAKE_CXX_COMPILER=g++ -DCMAKE_C_COMPILER=gcc >/dev/null
cmake --build "$build/native" -j "$jobs"
cmake -S "$RUVO_ROOT" -B "$build/fuzz" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang -DRUVO_FUZZ=ON >/dev/null
cmake --build "$build/fuzz" -j "$jobs" --target ruvo_fuzzers

summary="$build/summary.txt"
failures="$build/failures.txt"
digest="$build/digest.txt"
: > "$failures"

# run_suite NAME COMMAND...: runs one suite and keeps its pass and fail counts
# (from ctest's or unittest's closing lines) and the names of failed tests.
run_suite() {
  local name=$1; shift
  local out="$build/$name.log" rc=0
  echo "== $name"
  set +e
  "$@" 2>&1 | tee "$out"
  rc=${PIPESTATUS[0]}
  set -e
  awk -v rc="$rc" '
    /tests passed, [0-9]+ tests failed out of/ { failed = $4; total = $NF; ctest = 1 }
    /^Ran [0-9]+ tests? in/ { total = $2 }
    /^FAILED \(/ { n = split($0, parts, /[=,)]/); for (i = 2; i <= n; i += 2) failed += parts[i] }
    END { if (rc != 0 && failed == 0) failed = 1; printf "%d %d\n", total - failed, failed }
  ' "$out" >> "$summary"
  # ctest lists its failures as "  123 - Name (Failed)"; unittest as "FAIL: name" and "ERROR: name".
  { grep -E '^[[:space:]]+[0-9]+ - .+ \(.+\)$' "$out" | sed -E "s/^[[:space:]]+[0-9]+ - /$name: /" || true
    grep -E '^(FAIL|ERROR): ' "$out" | sed "s/^/$name: /" || true; } >> "$failures"
  [ "$rc" -eq 0 ] || { failure_digest "$out" >> "$digest"; return 1; }
}

# failure_digest LOG: each failed ctest test's heading and the lines around
# its assertions, so that the end of a long run says what went wrong.
failure_digest() {
  awk '
    /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / { inside = ($0 ~ /\*\*\*|\(Timeout\)|Exception/); shown = 0; if (inside) print; next }
    !inside || shown >= 20 { next }
    /: Failure$/ { left = 4 }
    left > 0 || /^control: |^test main: |fault|Timeout/ { print "    " $0; ++shown; if (left > 0) --left }
  ' "$1"
}

run_all() {
  : > "$summary"
  : > "$digest"
  local status=0
  run_suite windows ctest --test-dir "$build/win" --output-on-failure -j "$jobs" || status=1
  run_suite native env ASAN_OPTIONS=detect_leaks=1 ctest --test-dir "$build/native" --output-on-failure -j "$jobs" || status=1
  run_suite fuzz ctest --test-dir "$build/fuzz" -L fuzz --output-on-failure -j "$jobs" || status=1
  run_suite peers "$RUVO_PYTHON" -m unittest discover -s "$RUVO_ROOT/tools" -p 'test_*.py' || status=1
  if [ -s "$digest" ]; then
    echo "== what failed"
    cat "$digest"
  fi
  awk '{p+=$1; f+=$2} END {printf "%d passed, %d failed\n", p, f}' "$summary"
  return $status
}

wine_session_start
trap wine_session_stop EXIT
failed_runs=0
for run in $(seq 1 "$runs"); do
  [ "$runs" -eq 1 ] || echo "=== run $run of $runs"
  run_all || failed_runs=$((failed_runs + 1))
done
if [ "$runs" -gt 1 ]; then
  echo "=== $runs runs, $failed_runs failed"
  [ ! -s "$failures" ] || sort "$failures" | uniq -c | sort -rn
fi
[ "$failed_runs" -eq 0 ]
