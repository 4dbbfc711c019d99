#!/bin/sh
# Runs one Windows test program under Wine for ctest. A desktop of the
# program's own is shown by a Wine process that the program starts and that
# inherits the program's standard streams; it lives on a moment after the
# program, and ctest would wait for it to close a pipe. So the program writes
# to a file, which is passed on as it grows and to its end once the program
# has ended.
out=$(mktemp "${TMPDIR:-/tmp}/ruvo-test.XXXXXX") || exit 125
wine "$@" >"$out" 2>&1 &
pid=$!
tail -f -s 0.05 --pid="$pid" "$out" &
follower=$!
trap 'kill "$pid" 2>/dev/null' HUP INT TERM
while :; do
  wait "$pid"
  rc=$?
  kill -0 "$pid" 2>/dev/null || break
done
trap - HUP INT TERM
wait "$follower"
rm -f "$out"
# A program killed by a signal ends this script by the same signal, so that
# ctest reports the crash as such.
if [ "$rc" -gt 128 ] && [ "$rc" -lt 160 ]; then
  kill -s "$(kill -l "$rc")" $$
fi
exit "$rc"
