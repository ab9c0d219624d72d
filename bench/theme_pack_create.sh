#!/usr/bin/env bash
# pelmora-pack on 20 JPEG wallpapers and on 4 BMP ones (1920x1080, drawn here by the tests'
# draw-picture, kept beside the build): the time (hyperfine when installed, else the best of
# three runs), the peak memory (GNU time) and the pack's size against the pictures' total for
# its default (auto), stored, MSZIP and LZX:21, every pack tested with cabextract first. The
# figures decide pelmora-pack's default.
# Usage: bench/theme_pack_create.sh [build dir]   (scripts/bench theme_pack_create)
set -euo pipefail
build=$(cd "${1:-$(dirname "$0")/../build}" && pwd)
pack=$build/bin/pelmora-pack
[ -x "$pack" ] || { echo "theme_pack_create: build pelmora-pack first" >&2; exit 1; }
draw=$build/bin/draw-picture
[ -x "$draw" ] || { echo "theme_pack_create: build draw-picture first" >&2; exit 1; }
command -v cabextract >/dev/null || { echo "theme_pack_create: cabextract is missing" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "theme_pack_create: GNU time is missing (apt-get install time)" >&2; exit 1; }

# Landscapes with a photograph's grain, at the JPEG quality cameras and Windows' own
# wallpapers use; and four BMP landscapes, for the packs that hold BMP pictures. Made once.
jpegs=$build/bench-theme-pack/pictures
bmps=$build/bench-theme-pack/bmp
mkdir -p "$jpegs" "$bmps"
for i in $(seq -w 1 20); do
  picture=$jpegs/wallpaper$i.jpg
  [ -s "$picture" ] || "$draw" 1920 1080 "$(printf '%02x%02x%02x' $((40 + 9 * 10#$i)) 120 $((200 - 7 * 10#$i)))" "$((10#$i))" "$picture"
done
for i in 1 2 3 4; do
  picture=$bmps/wallpaper$i.bmp
  [ -s "$picture" ] || "$draw" 1920 1080 "$(printf '%02x%02x%02x' $((60 * i)) 140 90)" "$((100 + i))" "$picture"
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

bench_set() {  # LABEL FOLDER EXTENSION
  local label=$1 folder=$2 extension=$3
  local input
  input=$(cat "$folder"/*."$extension" | wc -c)
  echo "== $label, $input bytes in all"
  printf '%-8s %12s %8s %10s %10s %10s %10s\n' method bytes ratio "time s" "user s" "MB/s" \
    "peak KB"
  local method
  for method in auto none mszip lzx; do
    local out=$work/$method.deskthemepack
    local command=("$pack" -q -z "$method" -o "$out" "$folder"/*."$extension")
    "${command[@]}"
    cabextract -q -t "$out" >/dev/null || { echo "cabextract rejects the $method pack" >&2; exit 1; }
    local size seconds user peak
    size=$(stat -c %s "$out")
    # The processor time beside the wall time: on a busy machine it is the steadier figure.
    if command -v hyperfine >/dev/null; then
      hyperfine --style none --warmup 1 --runs 5 --export-json "$work/$method.json" \
        "${command[*]}" >/dev/null
      seconds=$(sed -n 's/.*"mean": \([0-9.e-]*\).*/\1/p' "$work/$method.json" | head -n1)
      user=$(sed -n 's/.*"user": \([0-9.e-]*\).*/\1/p' "$work/$method.json" | head -n1)
    else
      seconds=999 user=999
      for _ in 1 2 3; do
        local times
        times=$( { /usr/bin/time -f '%e %U' "${command[@]}" >/dev/null; } 2>&1 | tail -n1)
        seconds=$(awk -v a="${times% *}" -v b="$seconds" 'BEGIN {print (a < b) ? a : b}')
        user=$(awk -v a="${times#* }" -v b="$user" 'BEGIN {print (a < b) ? a : b}')
      done
    fi
    peak=$( { /usr/bin/time -f %M "${command[@]}" >/dev/null; } 2>&1 | tail -n1)
    awk -v m="$method" -v b="$size" -v i="$input" -v t="$seconds" -v u="$user" -v p="$peak" \
      'BEGIN { printf "%-8s %12d %8.4f %10.3f %10.3f %10.1f %10d\n", m, b, b / i, t, u,
               i / t / 1e6, p }'
  done
}

bench_set "20 JPEG wallpapers, 1920x1080, quality 90" "$jpegs" jpg
bench_set "4 BMP wallpapers, 1920x1080, 24 bits" "$bmps" bmp
