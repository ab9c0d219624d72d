#!/usr/bin/env bash
# A bulk run: 108 packs made like real ones (LZX:21, one to three folders, a theme file and 1
# to 20 JPEG pictures of 100 KB to 4 MB, drawn here by draw-picture) extracted in one
# invocation, hyperfine -N with a warm cache, medians of wall and CPU time (user + system) of
#   cabextract -q -F '*.jpg' -d OUT PACK...
#   pelmora-extract -q -j 1 -d OUT PACK...     (one pack after the other)
#   pelmora-extract -q -d OUT PACK...          (one worker per core)
# after checking that both runs of ours write the same files and the same pictures as
# cabextract. Goal: the run on every core at most 0.35 of cabextract's time on 2 cores.
# Usage: bench/bulk_packs.sh [build dir]   (scripts/bench bulk_packs; BENCH_RUNS sets the runs)
# With PELMORA_BENCH_KEEP=DIR the packs are left in DIR/bulk (made there once, reused after;
# apart from the packs of bench/real_packs.sh, which bench/window_drop.sh takes from DIR).
set -euo pipefail
build=$(cd "${1:-$(dirname "$0")/../build}" && pwd)
extract=$build/bin/pelmora-extract
cabtool=$build/bin/cabtool
draw=$build/bin/draw-picture
for tool in "$extract" "$cabtool" "$draw"; do
  [ -x "$tool" ] || { echo "bulk_packs: build $(basename "$tool") first" >&2; exit 1; }
done
for peer in cabextract hyperfine; do
  command -v $peer >/dev/null || { echo "bulk_packs: $peer is missing" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
packs=${PELMORA_BENCH_KEEP:+$PELMORA_BENCH_KEEP/bulk}
packs=${packs:-$work/packs}
mkdir -p "$packs"
count=108

if [ "$(find "$packs" -name '*.themepack' | wc -l)" -ne $count ]; then
  rm -f "$packs"/*.themepack
  # A stock of pictures: four of each size (about 100 KB, 500 KB, 1 MB, 2 MB and 4 MB as JPEG
  # files), each pack taking its own draw from it.
  stock=$work/stock
  mkdir -p "$stock"
  colours=(c0603a 3a7ac0 5ca04a b0a030 8040a0 40a0a0 c04070 707070)
  i=0
  for size in "s 900 506" "m 1920 1080" "l 2880 1620" "x 3840 2160" "h 5760 3240"; do
    read -r letter w h <<<"$size"
    for n in 1 2 3 4; do
      i=$((i + 1))
      "$draw" "$w" "$h" "${colours[$((i % 8))]}" "$((i * 11))" "$stock/$letter$n.jpg"
    done
  done
  # Sizes drawn as real packs have them: mostly small and medium pictures; most packs hold a
  # few, one in ten up to 20.
  sizes=(s s s s m m m m l l x h)
  RANDOM=22
  for p in $(seq 1 $count); do
    name=$(printf 'Pack%03d' "$p")
    stage=$work/stage/$name
    mkdir -p "$stage/DesktopBackground"
    if [ $((RANDOM % 10)) -eq 0 ]; then pictures=$((1 + RANDOM % 20)); else pictures=$((1 + RANDOM % 4)); fi
    list=() total=0
    for i in $(seq 1 "$pictures"); do
      cp "$stock/${sizes[$((RANDOM % ${#sizes[@]}))]}$((1 + RANDOM % 4)).jpg" \
        "$stage/DesktopBackground/img$i.jpg"
      list+=("DesktopBackground/img$i.jpg")
      total=$((total + $(stat -c %s "$stage/DesktopBackground/img$i.jpg")))
    done
    printf '[Theme]\r\nDisplayName=%s\r\n[Slideshow]\r\nImagesRootPath=DesktopBackground\r\n' \
      "$name" >"$stage/$name.theme"
    if [ $((RANDOM % 2)) -eq 0 ]; then list=("$name.theme" "${list[@]}"); else list+=("$name.theme"); fi
    folders=$((1 + RANDOM % 3))
    (cd "$stage" && "$cabtool" create -z lzx:21 -f $((total / folders + 1)) \
      "$packs/$name.themepack" "${list[@]}" >/dev/null)
    rm -rf "$stage"
  done
fi

mapfile -t files < <(find "$packs" -name '*.themepack' | sort)
megabytes=$(du -cm "${files[@]}" | tail -n 1 | cut -f 1)
cab="cabextract -q -F *.jpg -d $work/cab ${files[*]}"
serial="$extract -q -j 1 -d $work/serial ${files[*]}"
pool="$extract -q -d $work/pool ${files[*]}"
set -f  # cabextract's member mask is a word, not file names
rm -rf "$work/cab" "$work/serial" "$work/pool"
$cab && $serial && $pool
diff -r "$work/serial" "$work/pool" >/dev/null ||
  { echo "bulk_packs: one worker and the pool wrote different files" >&2; exit 1; }
# cabextract writes every pack into the one folder: each of its pictures is the last pack's
# of that name.
set +f
for picture in "$work/cab/DesktopBackground"/*; do
  last=
  for file in "${files[@]}"; do
    name=$(basename "$file" .themepack)
    [ -f "$work/serial/$name/$(basename "$picture")" ] && last=$name
  done
  cmp -s "$picture" "$work/serial/$last/$(basename "$picture")" ||
    { echo "bulk_packs: $(basename "$picture") differs from cabextract's" >&2; exit 1; }
done
set -f
runs=${BENCH_RUNS:-10}
hyperfine -N --warmup 2 --runs "$runs" --style none --export-json "$work/bulk.json" \
  --prepare "rm -rf $work/cab $work/serial $work/pool" "$cab" "$serial" "$pool" >/dev/null 2>&1
python3 - "$work/bulk.json" "${#files[@]}" "$megabytes" "$(nproc)" <<'PY'
import json, sys
cab, serial, pool = json.load(open(sys.argv[1]))["results"]
print(f"{sys.argv[2]} packs, {sys.argv[3]} MB, {sys.argv[4]} cores; medians:")
for title, r in (("cabextract", cab), ("pelmora-extract -j 1", serial),
                 ("pelmora-extract", pool)):
    print(f"  {title:22} {r['median'] * 1000:8.1f} ms (cpu {(r['user'] + r['system']) * 1000:7.1f})"
          f"  {r['median'] / cab['median']:.2f} of cabextract")
goal = pool["median"] / cab["median"] <= 0.35
print("within 0.35 of cabextract" if goal else "OVER GOAL: more than 0.35 of cabextract")
sys.exit(0 if goal else 1)
PY
