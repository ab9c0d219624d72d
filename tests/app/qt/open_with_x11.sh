#!/usr/bin/env bash
# Opens theme packs the way a file manager does, by naming them to the program, on a virtual
# X server: the first start extracts its pack with no drop; a second start while the first
# window runs hands its pack to that window and ends, and only one window exists.
# Usage: open_with_x11.sh path/to/pelmora CAPTION path/to/cabtool
# Exits 77 (skipped) only when no X server can be started.
set -euo pipefail
program=$1 caption=$2 cabtool=$3
source "$(dirname "$0")/../support/x_server.sh"
start_x_server || { echo "SKIPPED: no X server could be started"; exit 77; }
command -v xdotool >/dev/null || { echo "xdotool is missing (scripts/bootstrap installs it)" >&2; exit 1; }

# Two packs in two folders, each with pictures and a file that is no picture.
source "$(dirname "$0")/../support/open_with_packs.sh"
make_cabinet() { "$cabtool" create -z lzx:21 "$@" >/dev/null; }
first=$runtime/first second=$runtime/second
make_pack "$first" Autumn
make_pack "$second" Other

# The first start names its pack relative to its own folder.
( cd "$first" && exec "$program" Autumn.themepack ) >"$runtime/first.log" 2>&1 &
first_pid=$!
pids+=("$first_pid")
window_named "$caption" >/dev/null || { cat "$runtime/first.log" >&2; exit 1; }
extracted "$first" Autumn || { cat "$runtime/first.log" >&2; exit 1; }
echo "first start: Autumn extracted without a drop"

# The second start, from another folder, must hand its pack over and end by itself.
( cd "$second" && exec "$program" Other.themepack ) >"$runtime/second.log" 2>&1 &
second_pid=$!
pids+=("$second_pid")
for _ in $(seq 100); do
  kill -0 "$second_pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$second_pid" 2>/dev/null; then
  echo "the second start is still running: it opened a window of its own" >&2
  cat "$runtime/second.log" >&2
  exit 1
fi
wait "$second_pid" || { echo "the second start failed" >&2; cat "$runtime/second.log" >&2; exit 1; }
extracted "$second" Other || { cat "$runtime/first.log" "$runtime/second.log" >&2; exit 1; }

windows=$(xdotool search --name "^${caption//./\\.}\$" | wc -l)
if [ "$windows" -ne 1 ]; then echo "$windows windows named $caption, expected one" >&2; exit 1; fi
kill -0 "$first_pid" || { echo "the first window is gone" >&2; exit 1; }
echo "second start: Other handed to the first window and extracted there; one window"
