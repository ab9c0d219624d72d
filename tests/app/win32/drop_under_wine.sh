#!/usr/bin/env bash
# Drags two theme packs and a broken one from another program (a Linux one, through the X11
# drag-and-drop protocol, which Wine hands to the window as WM_DROPFILES) onto the Win32
# window under Wine, and checks what it extracted against cabextract, its status label (read
# with WM_GETTEXT) and its tooltip (shown with the pointer on the label, read with WM_GETTEXT).
# With PELMORA_SCREENSHOT set, keeps a screenshot of the window after the drop there.
# Exits 77 (skipped) only when no X server can be started or no drag source was built.
set -euo pipefail
source "$(dirname "$0")/wine_window.sh"
start_x_server || { echo "SKIPPED: no X server could be started"; exit 77; }
[ -x "${DRAG_FILES:-}" ] || { echo "SKIPPED: no drag source (drag_files needs the host's Qt)"; exit 77; }
for tool in xdotool gcab cabextract; do
  command -v $tool >/dev/null || fail "$tool is missing (scripts/bootstrap installs it)"
done

# Two packs with pictures in nested folders (one with an upper-case extension), a theme file
# and a text file, and a file that only looks like a pack.
packs=$runtime/packs
make_pack() {
  local name=$1 stage=$runtime/stage-$1
  mkdir -p "$stage/DesktopBackground/deeper"
  ( cd "$stage"
    printf '[Theme]\nDisplayName=%s\n' "$name" >"$name.theme"
    head -c 40000 /dev/urandom >"DesktopBackground/$name-1.jpg"
    head -c 30000 /dev/urandom >"DesktopBackground/deeper/$name-2.PNG"
    printf 'notes\n' >"DesktopBackground/readme.txt"
    gcab -c -z "$packs/$name.themepack" "$name.theme" "DesktopBackground/$name-1.jpg" \
      "DesktopBackground/deeper/$name-2.PNG" DesktopBackground/readme.txt )
  # What the window must write: the pack's pictures, each under its bare name.
  mkdir -p "$runtime/expected-$name"
  cabextract -q -d "$runtime/reference-$name" "$packs/$name.themepack"
  find "$runtime/reference-$name" -type f \( -iname '*.jpg' -o -iname '*.png' \) \
    -exec mv {} "$runtime/expected-$name/" \;
}
mkdir -p "$packs"
make_pack Autumn
make_pack Winter
printf 'not a cabinet' >"$packs/Broken.themepack"

start_wine 96
wine_start "$PELMORA_EXE"
probed=$(probe show 60) || fail "no window appeared"
target=$(window_named "$caption") || fail "the window has no X11 window named $caption"
"$DRAG_FILES" "$packs/Autumn.themepack" "$packs/Broken.themepack" "$packs/Winter.themepack" \
  >"$runtime/drag.log" 2>&1 &
drag_pid=$!
pids+=("$drag_pid")
drag_from_to "$(window_named drag-files)" "$target"
wait "$drag_pid" || fail "the drop was not accepted: $(cat "$runtime/drag.log")"

wait_complete || fail "the window never read Complete!"
[ "$(probe_value status)" = "Complete! 1 pack failed" ] ||
  fail "status '$(probe_value status)', expected 'Complete! 1 pack failed'"
for name in Autumn Winter; do
  diff -r "$runtime/expected-$name" "$packs/$name" >&2 ||
    fail "$name: the window's pictures differ from cabextract's (or other files were written)"
done
IFS=$'\t' read -r label bar logged <<<"$(last_state)"
[ "$bar" = 100 ] || fail "the bar ended at $bar"
# The pointer rests on the status label until its tooltip shows.
IFS=, read -r x y w h <<<"$(probe_value status_rect)"
xdotool mousemove $((x + w / 2)) $((y + h / 2))
sleep 0.2
xdotool mousemove $((x + w / 2 + 2)) $((y + h / 2))
tooltip=$(probe tooltip 10) || fail "no tooltip showed over the status label (logged: $logged)"
tooltip=${tooltip#tooltip=}
[[ $tooltip == *'\Broken.themepack: Invalid file - not a cabinet file' ]] ||
  fail "the tooltip does not name the broken pack: $tooltip"
for name in Autumn Winter; do
  [[ $tooltip != *$name* ]] || fail "the tooltip names $name, which was extracted"
done
echo "dropped from another program: Autumn and Winter extracted as cabextract does;" \
  "label '$label', tooltip '$tooltip'"

if [ -n "${PELMORA_SCREENSHOT:-}" ]; then
  xdotool mousemove 0 0
  sleep 0.5
  import -window "$target" "$PELMORA_SCREENSHOT"
fi
