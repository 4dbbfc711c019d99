#!/bin/sh
# Runs one Windows test program under Wine for ctest, with the program's
# output passed on when it ends. A desktop of the program's own is shown by a
# Wine process that the program starts and that inherits the program's
# standard streams; it lives on a moment after the program, and ctest would
# wait for it to close a pipe. A file closes with the program.
out=$(mktemp "${TMPDIR:-/tmp}/ruvo-test.XXXXXX") || exit 125
wine "$@" >"$out" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null' HUP INT TERM
while :; do
  wait "$pid"
  rc=$?
  kill -0 "$pid" 2>/dev/null || break
done
trap - HUP INT TERM
cat "$out"
rm -f "$out"
# A program killed by a signal ends this script by the same signal, so that
# ctest reports the crash as such.
if [ "$rc" -gt 128 ] && [ "$rc" -lt 160 ]; then
  kill -s "$(kill -l "$rc")" $$
fi
exit "$rc"
