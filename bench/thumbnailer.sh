#!/usr/bin/env bash
# pelmora-thumbnailer on packs made like real ones and on hostile ones: wall time of one
# thumbnail at 256 pixels (hyperfine when installed, else the best of five runs) and peak memory
# (GNU time -v). The pictures are drawn by draw-picture (landscapes with grain, JPEG quality 90).
# Goal: under 50 ms for a 3 MB pack; the hostile packs bounded in time and memory (refused or
# shown quickly, never decoded to their end).
# Usage: bench/thumbnailer.sh [build dir]   (scripts/bench thumbnailer)
set -euo pipefail
build=$(cd "${1:-$(dirname "$0")/../build}" && pwd)
thumbnailer=$build/bin/pelmora-thumbnailer
cabtool=$build/bin/cabtool
draw=$build/bin/draw-picture
for tool in "$thumbnailer" "$cabtool" "$draw"; do
  [ -x "$tool" ] || { echo "thumbnailer: build $(basename "$tool") first" >&2; exit 1; }
done
command -v gcab >/dev/null || { echo "thumbnailer: gcab is missing" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "thumbnailer: GNU time is missing (apt-get install time)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
theme() {  # NAME WALLPAPER
  printf '[Theme]\r\nDisplayName=%s\r\n[Control Panel\\Desktop]\r\nWallpaper=%%ThemeDir%%%s\r\n' "$1" "$2"
}
colours=(c0603a 3a7ac0 5ca04a b0a030 8040a0 40a0a0 c04070 707070)

# Real: a 3 MB pack (three 2880 x 1620 wallpapers, the theme file last, as Windows stores it,
# naming the second), and a 9 MB pack of twenty 1920 x 1080 ones naming the last.
mkdir -p "$work/real/DesktopBackground" "$work/large/DesktopBackground"
for i in 1 2 3; do
  "$draw" 2880 1620 "${colours[$i]}" "$i" "$work/real/DesktopBackground/img$i.jpg"
done
theme Real 'DesktopBackground\img2.jpg' >"$work/real/Real.theme"
(cd "$work/real" && "$cabtool" create -z lzx:21 "$work/Real.themepack" \
  DesktopBackground/img1.jpg DesktopBackground/img2.jpg DesktopBackground/img3.jpg Real.theme >/dev/null)
for i in $(seq 1 20); do
  "$draw" 1920 1080 "${colours[$((i % 8))]}" "$i" "$work/large/DesktopBackground/img$i.jpg"
done
theme Large 'DesktopBackground\img20.jpg' >"$work/large/Large.theme"
(cd "$work/large" && "$cabtool" create -z lzx:21 "$work/Large.themepack" Large.theme \
  $(for i in $(seq 1 20); do echo "DesktopBackground/img$i.jpg"; done) >/dev/null)

# Hostile: a decompression bomb (1 GB of zeros before the picture in one folder, 1 MB packed),
# the same at the bound (500 MB, decoded), a 1 GB member before the picture in a folder of its
# own, and 65,535 members with the picture last.
mkdir -p "$work/bomb" "$work/edge" "$work/big" "$work/many"
"$draw" 1920 1080 c0603a 7 "$work/bomb/pic.jpg"
cp "$work/bomb/pic.jpg" "$work/edge/pic.jpg"
cp "$work/bomb/pic.jpg" "$work/big/pic.jpg"
cp "$work/bomb/pic.jpg" "$work/many/pic.jpg"
head -c 1073741824 /dev/zero >"$work/bomb/zeros.bin"
(cd "$work/bomb" && gcab -c -z "$work/Bomb.themepack" zeros.bin pic.jpg && rm zeros.bin)
head -c 524288000 /dev/zero >"$work/edge/zeros.bin"
(cd "$work/edge" && gcab -c -z "$work/Edge.themepack" zeros.bin pic.jpg && rm zeros.bin)
head -c 1073741824 /dev/urandom >"$work/big/noise.bin"
(cd "$work/big" && "$cabtool" create -z none -f 1 "$work/Big.themepack" noise.bin pic.jpg >/dev/null &&
  rm noise.bin)
(cd "$work/many" && for i in $(seq 1 65533); do : >"m$i.txt"; done &&
  theme Many pic.jpg >Many.theme &&
  "$cabtool" create -z mszip "$work/Many.themepack" Many.theme $(for i in $(seq 1 65533); do echo "m$i.txt"; done) pic.jpg >/dev/null)
rm -rf "$work/real" "$work/large" "$work/bomb" "$work/edge" "$work/big" "$work/many"

packs=(Real Large Bomb Edge Big Many)
describe() {
  case $1 in
    Real) echo "3 wallpapers 2880x1620, theme last, LZX:21" ;;
    Large) echo "20 wallpapers 1920x1080, the last one shown, LZX:21" ;;
    Bomb) echo "1 GB of zeros before the picture, MSZIP" ;;
    Edge) echo "500 MB of zeros before the picture, MSZIP" ;;
    Big) echo "1 GB member in its own folder before the picture, stored" ;;
    Many) echo "65,535 members, the picture last, MSZIP" ;;
  esac
}

# Wall time is the median of hyperfine's runs; CPU time (user + system) is what the run costs
# whatever else the machine is doing, and the goal is read on it.
printf '%-6s %9s  %-8s %10s %10s %8s  %s\n' pack size status wall cpu peak what
for pack in "${packs[@]}"; do
  file=$work/$pack.themepack
  run="$thumbnailer -s 256 $file $work/$pack.png"
  status=0
  $run 2>"$work/$pack.err" || status=$?
  if command -v hyperfine >/dev/null; then
    hyperfine -N --style none --warmup 2 --runs 10 -i --export-json "$work/$pack.json" "$run" \
      >/dev/null 2>&1
    read -r wall cpu < <(python3 -c 'import json, sys
r = json.load(open(sys.argv[1]))["results"][0]
print(r["median"] * 1000, (r["user"] + r["system"]) * 1000)' "$work/$pack.json")
  else
    wall=999999 cpu=999999
    for _ in 1 2 3 4 5; do
      read -r e u s < <( { /usr/bin/time -f '%e %U %S' $run >/dev/null 2>&1; } 2>&1 | tail -n1) || true
      wall=$(awk -v a="$e" -v b="$wall" 'BEGIN {print (a * 1000 < b) ? a * 1000 : b}')
      cpu=$(awk -v u="$u" -v s="$s" -v b="$cpu" 'BEGIN {c = (u + s) * 1000; print (c < b) ? c : b}')
    done
  fi
  /usr/bin/time -v -o "$work/time.txt" $run >/dev/null 2>&1 || true
  kb=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt")
  result=shown
  [ "$status" -eq 0 ] || result=refused
  printf '%-6s %7s KB  %-8s %7.1f ms %7.1f ms %5.1f MB  %s\n' "$pack" "$(($(stat -c %s "$file") / 1024))" \
    "$result" "$wall" "$cpu" "$(awk -v k="$kb" 'BEGIN {print k / 1024}')" "$(describe "$pack")"
  [ "$status" -eq 0 ] || sed 's/^/       /' "$work/$pack.err"
  if [ "$pack" = Real ]; then real_cpu=$cpu; fi
done
if awk -v ms="$real_cpu" 'BEGIN {exit !(ms < 50)}'; then
  echo "3 MB pack at 256 px: ${real_cpu} ms of CPU, within the 50 ms goal"
else
  echo "OVER GOAL: 3 MB pack at 256 px took ${real_cpu} ms of CPU (goal 50 ms)"
  exit 1
fi
