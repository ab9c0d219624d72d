#!/usr/bin/env bash
# One drop of the real-sized packs of bench/real_packs.sh on the window, offscreen: pelmora
# started with the packs on its command line (as a file manager's "Open with" queues them),
# timed from its start until every picture of every pack lies in the pack's folder. The
# window's own start is part of the figure; bench/real_packs.sh gives the packs one by one.
# Usage: bench/window_drop.sh [build dir]   (scripts/bench window_drop; BENCH_RUNS)
# With PELMORA_BENCH_KEEP=DIR the packs of bench/real_packs.sh made there are used.
set -euo pipefail
build=$(cd "${1:-$(dirname "$0")/../build}" && pwd)
window=$build/bin/pelmora
[ -x "$window" ] || { echo "window_drop: build pelmora first" >&2; exit 1; }
here=$(cd "$(dirname "$0")" && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
packs=${PELMORA_BENCH_KEEP:-$work/made}
if ! ls "$packs"/*.themepack >/dev/null 2>&1; then
  mkdir -p "$packs"
  PELMORA_BENCH_KEEP=$packs BENCH_RUNS=1 bash "$here/real_packs.sh" "$build" >/dev/null || true
fi
expected=0
for pack in "$packs"/*.themepack; do
  expected=$((expected + $(7zz l -slt "$pack" 2>/dev/null | grep -c '^Path = .*\.jpg$')))
done
echo "packs: $(ls "$packs"/*.themepack | wc -l), $expected pictures"

runs=${BENCH_RUNS:-9}
# DIR EXPECTED: runs the window on the packs of DIR until EXPECTED pictures are out; the median
# of the runs in ms.
drop() {
  local source=$1 expected=$2 times=() run start end pid
  for run in $(seq "$runs"); do
    rm -rf "$work/drop" "$work/runtime"
    mkdir -p "$work/drop" "$work/runtime"
    chmod 700 "$work/runtime"
    cp "$source"/*.themepack "$work/drop/"
    start=$(date +%s%N)
    XDG_RUNTIME_DIR=$work/runtime QT_QPA_PLATFORM=offscreen "$window" "$work/drop"/*.themepack \
      >/dev/null 2>&1 &
    pid=$!
    while [ "$(find "$work/drop" -mindepth 2 -name '*.jpg' | wc -l)" -lt "$expected" ]; do
      kill -0 $pid 2>/dev/null || { echo "window_drop: the window ended early" >&2; exit 1; }
      sleep 0.005
    done
    end=$(date +%s%N)
    kill $pid
    wait $pid 2>/dev/null || true
    times+=($(((end - start) / 1000000)))
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n "$((runs / 2 + 1))p"
}

# The window's own start: the same run with one pack of one small picture.
mkdir -p "$work/tiny/stage"
printf '[Theme]\r\nDisplayName=Tiny\r\n' >"$work/tiny/stage/Tiny.theme"
head -c 600 /dev/urandom >"$work/tiny/stage/tiny.jpg"
(cd "$work/tiny/stage" && "$build/bin/cabtool" create -z lzx:21 "$work/tiny/Tiny.themepack" \
  Tiny.theme tiny.jpg >/dev/null)
started=$(drop "$work/tiny" 1)
dropped=$(drop "$packs" "$expected")
echo "window start with one tiny pack: median $started ms"
echo "one drop of the packs: median $dropped ms, about $((dropped - started)) ms of it extraction"
