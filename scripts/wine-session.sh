# One Xvfb display and one persistent wineserver for a run of Windows programs
# (sourced). The server's streams are redirected so that nothing waits on them.
wine_session_start() {
  local n
  for n in $(seq 90 140); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || break
  done
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp </dev/null >/dev/null 2>&1 &
  RUVO_XVFB_PID=$!
  export DISPLAY=":$n"
  local i
  for i in $(seq 1 100); do
    [ -e "/tmp/.X11-unix/X$n" ] && break
    sleep 0.1
  done
  # A server that already runs for the prefix (another run of the tests) is shared.
  wineserver -p </dev/null >/dev/null 2>&1 || true
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
}

wine_session_stop() {
  wineserver -k </dev/null >/dev/null 2>&1 || true
  [ -z "${RUVO_XVFB_PID:-}" ] || kill "$RUVO_XVFB_PID" 2>/dev/null || true
}
