#!/usr/bin/env bash
# pelmora-extract against the best of its peers on packs made like real ones: LZX:21, one to
# three folders, a theme file and 1 to 20 JPEG pictures of 100 KB to 4 MB, drawn here by
# draw-picture (landscapes with grain, JPEG quality 90). Each pack: hyperfine -N with a warm
# cache, medians of wall and CPU time (user + system) of
#   pelmora-extract -q -d OUT PACK
#   cabextract -q -F '*.jpg' -d OUT PACK
#   7zz e -y -oOUT PACK '*.jpg' -r
# after checking that all three write the same pictures. Goal: at most 0.8 of the best peer's
# time on every pack. The machine's speed drifts over a run of seconds, which decides the
# small packs: each pack is timed in rounds (BENCH_ROUNDS, 5), the order of the three turned
# about every round, and judged on the median of the rounds' ratios, their range shown.
# Usage: bench/real_packs.sh [build dir]   (scripts/bench real_packs; BENCH_RUNS sets the runs
# per round)
# With PELMORA_BENCH_KEEP=DIR the packs are left in DIR (made there once, reused after).
set -euo pipefail
build=$(cd "${1:-$(dirname "$0")/../build}" && pwd)
extract=$build/bin/pelmora-extract
cabtool=$build/bin/cabtool
draw=$build/bin/draw-picture
for tool in "$extract" "$cabtool" "$draw"; do
  [ -x "$tool" ] || { echo "real_packs: build $(basename "$tool") first" >&2; exit 1; }
done
for peer in cabextract 7zz hyperfine; do
  command -v $peer >/dev/null || { echo "real_packs: $peer is missing" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
packs=${PELMORA_BENCH_KEEP:-$work/packs}
mkdir -p "$packs"
colours=(c0603a 3a7ac0 5ca04a b0a030 8040a0 40a0a0 c04070 707070)
# Picture sizes by name: about 100 KB, 500 KB, 1 MB, 2 MB and 4 MB as JPEG files.
dims() {
  case $1 in
    s) echo "900 506" ;; m) echo "1920 1080" ;; l) echo "2880 1620" ;;
    x) echo "3840 2160" ;; h) echo "5760 3240" ;;
  esac
}
# NAME FOLDERS THEME-FIRST SIZES...: a pack of one picture per size letter, the theme file first
# or last (Windows writes either), its folders cut by cabtool's folder threshold.
make_pack() {
  local name=$1 folders=$2 first=$3
  shift 3
  [ -f "$packs/$name.themepack" ] && return
  local stage=$work/stage/$name i=0 list=() total=0
  mkdir -p "$stage/DesktopBackground"
  for size in "$@"; do
    i=$((i + 1))
    read -r w h < <(dims "$size")
    "$draw" "$w" "$h" "${colours[$((i % 8))]}" "$((i * 7 + ${#name}))" \
      "$stage/DesktopBackground/img$i.jpg"
    list+=("DesktopBackground/img$i.jpg")
    total=$((total + $(stat -c %s "$stage/DesktopBackground/img$i.jpg")))
  done
  printf '[Theme]\r\nDisplayName=%s\r\n[Slideshow]\r\nImagesRootPath=DesktopBackground\r\n' \
    "$name" >"$stage/$name.theme"
  if [ "$first" = first ]; then list=("$name.theme" "${list[@]}"); else list+=("$name.theme"); fi
  local threshold=$((total / folders + 1))
  (cd "$stage" && "$cabtool" create -z lzx:21 -f "$threshold" "$packs/$name.themepack" \
    "${list[@]}" >/dev/null)
  rm -rf "$stage"
}
names=(Solo Trio Pair4K Six Dozen Twenty Mixed)
make_pack Solo 1 first s
make_pack Trio 1 last l l l
make_pack Pair4K 1 last h h
make_pack Six 2 first m m m m m m
make_pack Dozen 2 last s m l x m s l m x s m l
make_pack Twenty 3 last m m m m m m m m m m m m m m m m m m m m
make_pack Mixed 3 first s h m x l s m h l x s m l x h m s l m x

runs=${BENCH_RUNS:-10}
rounds=${BENCH_ROUNDS:-5}
printf '%-8s %6s %4s %7s  %-24s %-24s %-24s %s\n' pack size pics folders \
  "pelmora-extract" cabextract 7zz "ratio to the best peer (rounds)"
over=0
set -f  # the peers' member masks are words, not file names
for name in "${names[@]}"; do
  file=$packs/$name.themepack
  ours="$extract -q -d $work/ours $file"
  cab="cabextract -q -F *.jpg -d $work/cab $file"
  seven="7zz e -y -o$work/seven $file *.jpg -r"
  rm -rf "$work/ours" "$work/cab" "$work/seven"
  $ours && $cab && $seven >/dev/null
  for peer in "$work/cab/DesktopBackground" "$work/seven"; do
    diff -r "$work/ours/$name" "$peer" >/dev/null ||
      { echo "real_packs: $name: the tools wrote different pictures" >&2; exit 1; }
  done
  pictures=$(find "$work/ours/$name" -type f | wc -l)
  folders=$(od -An -tu2 -j26 -N2 "$file" | tr -d ' ')
  for round in $(seq "$rounds"); do
    commands=(-n ours "$ours" -n cab "$cab" -n seven "$seven")
    ((round % 2)) || commands=(-n seven "$seven" -n cab "$cab" -n ours "$ours")
    hyperfine -N --warmup 2 --runs "$runs" --style none --export-json "$work/$name$round.json" \
      --prepare "rm -rf $work/ours $work/cab $work/seven" "${commands[@]}" >/dev/null 2>&1
  done
  python3 - "$work/$name" "$rounds" "$name" "$(($(stat -c %s "$file") / 1024))" "$pictures" \
    "$folders" <<'PY' || over=1
import json, statistics, sys
stem, rounds = sys.argv[1], int(sys.argv[2])
rounds = [{r["command"]: r for r in json.load(open(f"{stem}{n}.json"))["results"]}
          for n in range(1, rounds + 1)]
tools = ("ours", "cab", "seven")
median = lambda tool, key: statistics.median(r[tool][key] for r in rounds)
cpu = lambda tool: statistics.median(r[tool]["user"] + r[tool]["system"] for r in rounds)
cells = [f"{median(t, 'median') * 1000:7.1f} ms (cpu {cpu(t) * 1000:5.1f})" for t in tools]
ratios = [r["ours"]["median"] / min(r["cab"]["median"], r["seven"]["median"]) for r in rounds]
cpu_ratios = [(r["ours"]["user"] + r["ours"]["system"]) /
              min(r[p]["user"] + r[p]["system"] for p in ("cab", "seven")) for r in rounds]
ratio = statistics.median(ratios)
print(f"{sys.argv[3]:8} {sys.argv[4]:>5}K {sys.argv[5]:>4} {sys.argv[6]:>7}  " +
      "  ".join(f"{c:24}" for c in cells) +
      f" {ratio:.2f} ({min(ratios):.2f}-{max(ratios):.2f}; cpu {statistics.median(cpu_ratios):.2f})")
sys.exit(1 if ratio > 0.8 else 0)
PY
done
if [ $over -eq 0 ]; then echo "every pack within 0.8 of the best peer"; else echo "OVER GOAL on some pack"; fi
exit $over
