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
source "$(dirname "$0")/../support/open_with_packs.sh"
make_cabinet() { gcab -c -z "$@"; }
first=$runtime/first second=$runtime/second
make_pack "$first" Autumn
make_pack "$second" Other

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
