#!/usr/bin/env bash
# Opens theme packs the way Explorer's "Open with" does, by naming them to pelmora.exe, under
# Wine on a virtual X server: the first start extracts its pack with no drop; a second start
# while the first window runs hands its pack to that window over the session's pipe and ends
# by itself, and only one window exists.
# Exits 77 (skipped) only when no X server can be started.
set -euo pipefail
source "$(dirname "$0")/wine_window.sh"
start_x_server || { echo "SKIPPED: no X server could be started"; exit 77; }
command -v gcab >/dev/null || fail "gcab is missing (scripts/bootstrap installs it)"

# Two packs in two folders, each with pictures and a file that is no picture.
make_pack() {
  local folder=$1 name=$2
  mkdir -p "$folder/stage-$name/DesktopBackground"
  ( cd "$folder/stage-$name"
    printf '[Theme]\n' >"$name.theme"
    head -c 40000 /dev/urandom >"DesktopBackground/$name-1.jpg"
    head -c 30000 /dev/urandom >"DesktopBackground/$name-2.png"
    gcab -c -z "$folder/$name.themepack" "$name.theme" "DesktopBackground/$name-1.jpg" \
      "DesktopBackground/$name-2.png" )
}
first=$runtime/first second=$runtime/second
make_pack "$first" Autumn
make_pack "$second" Other

# Waits until the pack's pictures are extracted, byte for byte, and nothing else is.
extracted() {
  local folder=$1 name=$2
  for _ in $(seq 300); do
    [ -f "$folder/$name/$name-1.jpg" ] && [ -f "$folder/$name/$name-2.png" ] && break
    sleep 0.1
  done
  cmp "$folder/stage-$name/DesktopBackground/$name-1.jpg" "$folder/$name/$name-1.jpg" || return 1
  cmp "$folder/stage-$name/DesktopBackground/$name-2.png" "$folder/$name/$name-2.png" || return 1
  [ "$(ls "$folder/$name" | wc -l)" = 2 ] || { echo "$name: $(ls "$folder/$name")" >&2; return 1; }
}

start_wine 96
# The first start names its pack relative to its own folder.
( cd "$first" && exec wine "$PELMORA_EXE" Autumn.themepack ) >>"$runtime/wine.log" 2>&1 &
first_pid=$!
pids+=("$first_pid")
probed=$(probe show 60) || fail "no window appeared"
extracted "$first" Autumn || fail "the first start did not extract its pack"
echo "first start: Autumn extracted without a drop"

# The second start, from another folder, must hand its pack over and end by itself.
( cd "$second" && exec wine "$PELMORA_EXE" Other.themepack ) >>"$runtime/wine.log" 2>&1 &
second_pid=$!
pids+=("$second_pid")
for _ in $(seq 200); do
  kill -0 "$second_pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$second_pid" 2>/dev/null && fail "the second start is still running: it opened a window of its own"
wait "$second_pid" || fail "the second start failed"
extracted "$second" Other || fail "the first window did not extract the pack handed over"
probed=$(probe show 10) || fail "the window is gone"
[ "$(probe_value windows)" = 1 ] || fail "$(probe_value windows) windows, expected one"
kill -0 "$first_pid" || fail "the first window is gone"
echo "second start: Other handed to the first window and extracted there; one window"
