#!/usr/bin/env bash
# Builds the fuzz build (native, clang, libFuzzer with AddressSanitizer and
# UndefinedBehaviorSanitizer, in build/fuzz) and runs its targets for longer
# than CI does, each from its seeds and from the corpus that earlier runs
# kept (build/fuzz/runs/TARGET/corpus); whatever fails is kept in
# build/fuzz/runs/TARGET/artifacts.
#
#   scripts/fuzz.sh [--seconds N] [--jobs J] [TARGET...] [-- OPTION...]
#                            run (all targets when none is named)
#   scripts/fuzz.sh --list   the targets
#
# --seconds: per target (600 when not given); --jobs: targets at once (6);
# after "--", further libFuzzer options (e.g. -use_value_profile=1).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

seconds=600
jobs=6
list=0
targets=()
extra=()
while [ $# -gt 0 ]; do
  case "$1" in
    --) shift; extra=("$@"); break ;;
    --seconds) seconds=${2:?"--seconds needs a count"}; shift 2 ;;
    --jobs) jobs=${2:?"--jobs needs a count"}; shift 2 ;;
    --list) list=1; shift ;;
    -*) echo "usage: fuzz.sh [--seconds N] [--jobs J] [--list] [TARGET...] [-- OPTION...]" >&2; exit 2 ;;
    *) targets+=("$1"); shift ;;
  esac
done
[[ "$seconds" =~ ^[1-9][0-9]*$ ]] || { echo "fuzz.sh: --seconds takes a positive count" >&2; exit 2; }
[[ "$jobs" =~ ^[1-9][0-9]*$ ]] || { echo "fuzz.sh: --jobs takes a positive count" >&2; exit 2; }

bash "$here/setup.sh"
. "$here/env.sh"
build="$RUVO_ROOT/build/fuzz"
cmake -S "$RUVO_ROOT" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang -DRUVO_FUZZ=ON >/dev/null
cmake --build "$build" -j "$jobs" --target ruvo_fuzzers

list_file="$build/fuzz/targets.txt"
if [ "$list" -eq 1 ]; then
  grep -v '^#' "$list_file" | cut -d' ' -f1
  exit 0
fi
if [ ${#targets[@]} -eq 0 ]; then
  mapfile -t targets < <(grep -v '^#' "$list_file" | cut -d' ' -f1)
fi
for target in "${targets[@]}"; do
  grep -q "^$target " "$list_file" || { echo "fuzz.sh: no target $target (see --list)" >&2; exit 2; }
done

mkdir -p "$build/runs"
# run_target NAME: one target for the given time; its figures line (and on a
# failure its report) goes to build/fuzz/runs/NAME.out.
run_target() {
  local name=$1 binary seeds max_len dictionary
  read -r _ binary seeds max_len dictionary < <(grep "^$name " "$list_file")
  local options=(-max_len="$max_len")
  [ "$dictionary" = - ] || options+=(-dict="$dictionary")
  options+=("${extra[@]}")
  bash "$here/fuzz-one.sh" "$binary" "$seconds" "$seeds" "$build/runs/$name" "${options[@]}" > "$build/runs/$name.out" ||
    cat "$build/runs/$name.out"
}

echo "fuzzing ${#targets[@]} targets for $seconds s each, $jobs at a time"
running=0
for target in "${targets[@]}"; do
  run_target "$target" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait || true

passed=0
for target in "${targets[@]}"; do
  head -n 1 "$build/runs/$target.out"
  ! grep -q "^$target: ok," "$build/runs/$target.out" || passed=$((passed + 1))
done
failed=$(( ${#targets[@]} - passed ))
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
