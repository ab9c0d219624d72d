#!/usr/bin/env bash
# Remakes docs/window-qt.png and docs/window-win32.png: each window at twice the usual density,
# after the sample pack and a pack that is no cabinet were dragged onto it from another program
# (so with its failure label). The Qt one runs on a virtual X server, the Win32 one under Wine
# on one. Needs both builds (scripts/build pelmora drag_files, scripts/build --windows), Xvfb,
# xdotool and ImageMagick.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$root/build/bin
windows=$root/build-windows
# The window's caption: "Pelmora" and the first two figures of the project's version.
caption=Pelmora$(sed -n 's/^project(Pelmora VERSION \([0-9]*\.[0-9]*\).*/\1/p' "$root/CMakeLists.txt")

# The two packs, in a folder of their own.
packs() {
  cp "$root/samples/Autumn.themepack" "$1/"
  printf 'not a cabinet' >"$1/Broken.themepack"
}

# Drags the packs onto the window named $caption and waits for its last status.
drop_packs() {
  local folder=$1
  "$bin/drag_files" "$folder/Autumn.themepack" "$folder/Broken.themepack" >/dev/null 2>&1 &
  pids+=($!)
  drag_from_to "$(window_named drag-files)" "$(window_named "$caption")"
  for _ in $(seq 100); do [ -f "$folder/Autumn/img3.jpg" ] && break; sleep 0.1; done
  # The pointer off the window, and a moment for the last report to be painted.
  xdotool mousemove 0 0
  sleep 1
}

( source "$root/tests/app/support/x_server.sh"
  start_x_server || exit 1
  packs "$runtime"
  QT_SCALE_FACTOR=2 "$bin/pelmora" >/dev/null 2>&1 &
  pids+=($!)
  drop_packs "$runtime"
  import -window "$(window_named "$caption")" "$root/docs/window-qt.png"
  echo "wrote docs/window-qt.png" )

( export PELMORA_EXE=$windows/bin/pelmora.exe WINDOW_PROBE=$windows/bin/window_probe.exe
  export WINE_WINDOW_PREFIX=$windows/wine-window-prefix PELMORA_WINDOW_CAPTION=$caption
  "$root/tests/app/win32/wine_prefix.sh" "$WINE_WINDOW_PREFIX" >/dev/null
  source "$root/tests/app/win32/wine_window.sh"
  start_x_server || exit 1
  packs "$runtime"
  start_wine 192
  wine_start "$PELMORA_EXE"
  probed=$(probe show 60) || fail "no window appeared"
  drop_packs "$runtime"
  wait_complete || fail "the window never read Complete!"
  import -window "$(window_named "$caption")" "$root/docs/window-win32.png"
  echo "wrote docs/window-win32.png" )
