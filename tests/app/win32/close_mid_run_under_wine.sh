#!/usr/bin/env bash
# Closes the Win32 window under Wine while it extracts a large pack: the window goes, the
# program ends, and the pack's folder holds only complete members (each byte for byte as
# cabextract gives it) and no temporary file; the members not reached are simply missing.
# Exits 77 (skipped) only when no X server can be started.
set -euo pipefail
source "$(dirname "$0")/wine_window.sh"
start_x_server || { echo "SKIPPED: no X server could be started"; exit 77; }
for tool in gcab cabextract; do
  command -v $tool >/dev/null || fail "$tool is missing (scripts/bootstrap installs it)"
done

# Forty pictures of two megabytes: the extraction takes long enough to be interrupted.
stage=$runtime/stage
mkdir -p "$stage"
members=()
for index in $(seq -w 1 40); do
  head -c 2000000 /dev/urandom >"$stage/picture-$index.jpg"
  members+=("picture-$index.jpg")
done
( cd "$stage" && gcab -c -z "$runtime/Large.themepack" "${members[@]}" )
cabextract -q -d "$runtime/expected" "$runtime/Large.themepack"
rm -rf "$stage"

start_wine 96
wine_start "$PELMORA_EXE" "Z:${runtime//\//\\}\\Large.themepack"
pelmora_pid=$wine_pid
# Closed as soon as the first picture is in place, as the close button would.
probe close-after 60 "Z:${runtime//\//\\}\\Large\\picture-01.jpg" ||
  fail "the extraction never began"
for _ in $(seq 300); do
  kill -0 "$pelmora_pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pelmora_pid" 2>/dev/null && fail "the program did not end after its window was closed"

written=$(ls -A "$runtime/Large")
count=$(wc -l <<<"$written")
for name in $written; do
  [ -f "$runtime/expected/$name" ] || fail "left in the pack's folder: $name"
  cmp "$runtime/expected/$name" "$runtime/Large/$name" || fail "$name is not complete"
done
[ "$count" -lt 40 ] || fail "all 40 members were extracted before the window closed: nothing was interrupted"
echo "closed after $count of 40 members: each of them complete, nothing else left behind"
