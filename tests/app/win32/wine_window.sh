# Sourced by the Win32 window's tests: the real pelmora.exe under Wine on a virtual X server.
# Expects in the environment PELMORA_EXE, WINDOW_PROBE (window_probe.exe), WINE_WINDOW_PREFIX
# (made by wine_prefix.sh) and PELMORA_WINDOW_CAPTION. Gives everything of x_server.sh
# ($runtime, $pids, start_x_server, window_named, drag_from_to) and:
#   start_wine DPI      Wine's display density (its LogPixels value) set to DPI; later Wine
#                       programs run on this script's X server
#   wine_start ARGS     starts a Windows program in the background on the display; its
#                       process id is in $wine_pid
#   probe ARGS          runs window_probe.exe (see there)
#   probe_value KEY     the value of KEY in the last `probe show`'s output ($probed)
#   unix_path WINPATH   the Unix path of a Windows path
#   stop_wine           ends every Wine program of the prefix
# The Wine server and everything started are stopped on exit.
source "$(dirname "${BASH_SOURCE[0]}")/../support/x_server.sh"

export WINEPREFIX=$WINE_WINDOW_PREFIX WINEDEBUG=-all
caption=$PELMORA_WINDOW_CAPTION

stop_wine() {
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
}
trap 'stop_wine; cleanup' EXIT

# The value Wine reads for the display's density, as the prefix's user.reg holds it.
current_dpi() {
  local hex
  hex=$(sed -n '/^\[Control Panel\\\\Desktop\]/,/^\[/s/^"LogPixels"=dword:\([0-9a-f]*\)/\1/p' \
          "$WINEPREFIX/user.reg" | head -n1)
  echo $((16#${hex:-60}))
}

start_wine() {
  local dpi=$1
  stop_wine
  if [ "$(current_dpi)" != "$dpi" ]; then
    # Set without a display, and the server let go, so that the next program starts one on
    # this script's display.
    DISPLAY= WINEDLLOVERRIDES="mscoree,mshtml=;winex11.drv=" \
      wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f \
      >/dev/null 2>&1
    wineserver -w
  fi
  export WINEDLLOVERRIDES="mscoree,mshtml="
}

wine_start() {
  wine "$@" >>"$runtime/wine.log" 2>&1 &
  wine_pid=$!
  pids+=("$wine_pid")
}

probe() {
  wine "$WINDOW_PROBE" "$@" 2>>"$runtime/wine.log" | tr -d '\r'
}

probe_value() {
  sed -n "s/^$1=//p" <<<"$probed"
}

unix_path() {
  winepath -u "$1" 2>/dev/null
}

# Says what went wrong, with what Wine and the window said, and fails the test.
fail() {
  echo "$*" >&2
  [ -n "${probed:-}" ] && echo "last look at the window:" >&2 && echo "$probed" >&2
  if [ -f "$runtime/window.log" ]; then echo "window log:" >&2; cat "$runtime/window.log" >&2; fi
  if [ -s "$runtime/wine.log" ]; then echo "Wine's output:" >&2; tail -n 20 "$runtime/wine.log" >&2; fi
  exit 1
}

# The last status the window showed, with its bar and tooltip, from PELMORA_WINDOW_LOG:
# "label<TAB>bar<TAB>tooltip".
last_state() {
  grep $'^state\t' "$runtime/window.log" 2>/dev/null | tail -n1 | cut -f2-
}

# Waits until the status label reads something starting with "Complete!".
wait_complete() {
  for _ in $(seq "${1:-300}"); do
    probed=$(probe show 5) || true
    case "$(probe_value status)" in Complete!*) return 0 ;; esac
    sleep 0.2
  done
  return 1
}

# The window notes what it shows here (the Z: drive is the Unix root).
export PELMORA_WINDOW_LOG="Z:${runtime//\//\\}\\window.log"
