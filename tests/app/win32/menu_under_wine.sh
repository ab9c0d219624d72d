#!/usr/bin/env bash
# A right-click on the Win32 window under Wine shows its menu: "Themes", "Wallpaper" and
# "Spotlight", in that order, drawn by the window itself (its log, PELMORA_WINDOW_LOG, notes
# each item it draws). "Spotlight", chosen from the keyboard, harvests a Spotlight cache
# planted under the prefix's LOCALAPPDATA into the user's Pictures folder.
# Exits 77 (skipped) only when no X server can be started.
set -euo pipefail
source "$(dirname "$0")/wine_window.sh"
start_x_server || { echo "SKIPPED: no X server could be started"; exit 77; }
command -v xdotool >/dev/null || fail "xdotool is missing (scripts/bootstrap installs it)"

start_wine 96
windows_folder() { unix_path "$(wine cmd /c echo "%$1%" 2>/dev/null | tr -d '\r')"; }
local_app_data=$(windows_folder LOCALAPPDATA)
profile=$(windows_folder USERPROFILE)
[ -d "$local_app_data" ] && [ -d "$profile" ] || fail "no LOCALAPPDATA or USERPROFILE in the prefix"
cache=$local_app_data/Packages/Microsoft.Windows.ContentDeliveryManager_cw5n1h2txyewy/LocalState/Assets
result=$profile/Pictures/Spotlight
rm -rf "$cache" "$result"
mkdir -p "$cache"

# A PNG header of the given width (as four escaped bytes), padded to SIZE bytes.
picture() {
  local file=$1 width=$2 size=$3
  printf '\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR%b\x00\x00\x04\x38\x08\x02\x00\x00\x00' "$width" >"$file"
  head -c $((size - 29)) /dev/urandom >>"$file"
}
picture "$cache/wide" '\x00\x00\x07\x80' 150000    # 1920 pixels: landscape
picture "$cache/tall" '\x00\x00\x04\x38' 150000    # 1080 pixels: portrait
picture "$cache/small" '\x00\x00\x07\x80' 50000    # below the size floor
picture "$cache/other" '\x00\x00\x05\x56' 150000   # 1366 pixels: neither

wine_start "$PELMORA_EXE"
probed=$(probe show 60) || fail "no window appeared"
IFS=, read -r x y w h <<<"$(probe_value status_rect)"
xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 3
items=
for _ in $(seq 100); do
  items=$(grep $'^menu\t' "$runtime/window.log" 2>/dev/null | cut -f2 | awk '!seen[$0]++' | paste -sd,) || true
  [ "$items" = Themes,Wallpaper,Spotlight ] && break
  sleep 0.1
done
[ "$items" = Themes,Wallpaper,Spotlight ] || fail "the menu showed '$items'"
echo "right-click: the menu shows $items"

xdotool key Down Down Down Return
for _ in $(seq 300); do
  [ -f "$result/Horizontal/wide.jpg" ] && [ -f "$result/Vertical/tall.jpg" ] && break
  sleep 0.1
done
cmp "$cache/wide" "$result/Horizontal/wide.jpg" || fail "the landscape picture was not harvested"
cmp "$cache/tall" "$result/Vertical/tall.jpg" || fail "the portrait picture was not harvested"
left=$(cd "$result" && find . -type f | sort | paste -sd' ')
[ "$left" = "./Horizontal/wide.jpg ./Vertical/tall.jpg" ] || fail "the harvest wrote: $left"
echo "Spotlight: the cache under LOCALAPPDATA harvested into Pictures\\Spotlight ($left)"
