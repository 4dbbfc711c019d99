#!/usr/bin/env bash
# Runs one fuzz target for a fixed time: its corpus (WORKDIR/corpus, which
# keeps what the run finds) and its seeds as the starting inputs, anything
# that fails in WORKDIR/artifacts, its output in WORKDIR/run.log. Prints one
# line of figures and, on a failure, the report; exits non-zero then.
#
#   fuzz-one.sh [--fresh] BINARY SECONDS SEEDS WORKDIR [libFuzzer options...]
#
# --fresh starts from the seeds alone (an empty corpus), as CI does.
set -uo pipefail

fresh=0
if [ "${1:-}" = --fresh ]; then
  fresh=1
  shift
fi
if [ $# -lt 4 ]; then
  echo "usage: fuzz-one.sh [--fresh] BINARY SECONDS SEEDS WORKDIR [options...]" >&2
  exit 2
fi
binary=$1 seconds=$2 seeds=$3 work=$4
shift 4
name=$(basename "$binary")

[ "$fresh" -eq 0 ] || rm -rf "$work/corpus"
rm -rf "$work/artifacts"
mkdir -p "$work/corpus" "$work/artifacts"
log="$work/run.log"

# UBSan stops at its first report (the build says so too) and shows where.
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}

started=$(date +%s)
"$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$work/artifacts/" "$@" "$work/corpus" "$seeds" >"$log" 2>&1
rc=$?
took=$(( $(date +%s) - started ))

seed_count=$(find "$seeds" -type f | wc -l)
corpus_count=$(find "$work/corpus" -type f | wc -l)
runs=$(awk '/stat::number_of_executed_units/ {print $2}' "$log" | tail -n 1)
found=$(find "$work/artifacts" -type f | wc -l)
if [ "$rc" -eq 0 ] && [ "$found" -eq 0 ]; then
  echo "$name: ok, ${took} s, ${runs:-0} runs, corpus ${corpus_count} inputs beside ${seed_count} seeds"
  exit 0
fi
echo "$name: FAILED (exit $rc) after ${took} s, ${runs:-0} runs; the report:"
first=$(grep -n -m 1 -E '==[0-9]+==ERROR|runtime error:|deadly signal|ALARM|out-of-memory' "$log" | cut -d: -f1)
if [ -n "$first" ]; then
  sed -n "${first},$((first + 60))p" "$log"
else
  tail -n 60 "$log"
fi
find "$work/artifacts" -type f -printf '  kept %p\n'
exit 1
