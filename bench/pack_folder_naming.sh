#!/usr/bin/env bash
# pelmora-extract -d with many packs of one name against as many packs of different names:
# the folders "Autumn", "Autumn (2)"... "Autumn (N)" must cost no more to hand out than N
# different names, so that a bulk run stays linear in the number of packs. Wall time of both
# (hyperfine when installed, else the best of three runs). Limit: one name at most 1.5 times
# the time of different names.
# Usage: bench/pack_folder_naming.sh [build dir] [packs]   (scripts/bench pack_folder_naming)
set -euo pipefail
build=$(cd "${1:-$(dirname "$0")/../build}" && pwd)
count=${2:-10000}
extract=$build/bin/pelmora-extract
cabtool=$build/bin/cabtool
for tool in "$extract" "$cabtool"; do
  [ -x "$tool" ] || { echo "pack_folder_naming: build $(basename "$tool") first" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/stage"
printf 'a picture' >"$work/stage/img1.jpg"
( cd "$work/stage" && "$cabtool" create "$work/tiny.cab" img1.jpg >/dev/null )

# The same tiny pack, linked rather than copied: once as "Autumn" in a folder of its own per
# pack, once under a name of its own per pack.
mkdir -p "$work/same" "$work/different"
for i in $(seq 1 "$count"); do
  mkdir "$work/same/$i"
  ln "$work/tiny.cab" "$work/same/$i/Autumn.themepack"
  ln "$work/tiny.cab" "$work/different/Autumn$i.themepack"
done
echo "packs: $count of one name, and $count of different names (one 9-byte picture each)"

# The two runs, each in a script of its own: the list of packs is longer than one argument
# may be.
cd "$work"
printf '%s -q -d %s' "$extract" "$work/out-same" >same.sh
printf ' same/%s/Autumn.themepack' $(seq 1 "$count") >>same.sh
printf '%s -q -d %s' "$extract" "$work/out-different" >different.sh
printf ' different/Autumn%s.themepack' $(seq 1 "$count") >>different.sh
same="bash $work/same.sh"
different="bash $work/different.sh"
clean="rm -rf $work/out-same $work/out-different"

# Both give one folder per pack.
eval "$clean"; eval "$same"; eval "$different"
[ "$(ls "$work/out-same" | wc -l)" -eq "$count" ] && [ -d "$work/out-same/Autumn ($count)" ] ||
  { echo "pack_folder_naming: one name did not give $count folders" >&2; exit 1; }
[ "$(ls "$work/out-different" | wc -l)" -eq "$count" ] ||
  { echo "pack_folder_naming: different names did not give $count folders" >&2; exit 1; }

if command -v hyperfine >/dev/null; then
  hyperfine --style basic -N --warmup 1 --runs 3 --prepare "$clean" \
    --export-csv "$work/times.csv" -n one-name "$same" -n different-names "$different"
  same_s=$(awk -F, '$1 == "one-name" {print $2}' "$work/times.csv")
  different_s=$(awk -F, '$1 == "different-names" {print $2}' "$work/times.csv")
else
  best() {
    local best_s=999999 s
    for _ in 1 2 3; do
      eval "$clean"
      s=$( { /usr/bin/time -f %e $1 >/dev/null; } 2>&1 | tail -n1)
      best_s=$(awk -v a="$s" -v b="$best_s" 'BEGIN {print (a < b) ? a : b}')
    done
    echo "$best_s"
  }
  same_s=$(best "$same")
  different_s=$(best "$different")
fi

ratio=$(awk -v a="$same_s" -v b="$different_s" 'BEGIN {printf "%.2f", a / b}')
same_s=$(awk -v s="$same_s" 'BEGIN {printf "%.3f", s}')
different_s=$(awk -v s="$different_s" 'BEGIN {printf "%.3f", s}')
echo "time: one name ${same_s} s, different names ${different_s} s, ratio ${ratio} (limit 1.50)"
if awk -v r="$ratio" 'BEGIN {exit !(r > 1.5)}'; then
  echo "OVER LIMIT: time"
  exit 1
fi
echo "within limits"
