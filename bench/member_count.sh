#!/usr/bin/env bash
# Extraction time against the number of members: packs of 4,096, 16,384 and 65,534 stored
# pictures of 64 bytes each (m00001.jpg...), in one folder and in stored order, extracted by
#   pelmora-extract -q -d OUT PACK
#   cabextract -q -F '*.jpg' -d OUT PACK
#   7zz e -y -oOUT PACK '*.jpg' -r
# hyperfine -N, medians of wall and CPU time (user + system). The cost must grow with the
# members, not with their square: the goal is at most 1.5 times cabextract's time at 65,534.
# Usage: bench/member_count.sh [build dir]   (scripts/bench member_count; BENCH_RUNS sets the
# runs, BENCH_COUNTS the member counts)
set -euo pipefail
build=$(cd "${1:-$(dirname "$0")/../build}" && pwd)
extract=$build/bin/pelmora-extract
cabtool=$build/bin/cabtool
for tool in "$extract" "$cabtool"; do
  [ -x "$tool" ] || { echo "member_count: build $(basename "$tool") first" >&2; exit 1; }
done
for peer in cabextract 7zz hyperfine; do
  command -v $peer >/dev/null || { echo "member_count: $peer is missing" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
counts=(${BENCH_COUNTS:-4096 16384 65534})
runs=${BENCH_RUNS:-3}
printf '%8s  %-26s %-26s %-26s %s\n' members "pelmora-extract" cabextract 7zz \
  "ratio to cabextract"
set -f  # the peers' member masks are words, not file names
over=0
for n in "${counts[@]}"; do
  mkdir -p "$work/stage"
  (cd "$work/stage" && python3 -c "
import sys
for i in range(1, int(sys.argv[1]) + 1):
    open('m%05d.jpg' % i, 'wb').write(bytes((i * 7 + k) % 256 for k in range(64)))
" "$n" && "$cabtool" create -z none "$work/Many$n.themepack" $(ls | sort) >/dev/null)
  [ "$(od -An -tu2 -j28 -N2 "$work/Many$n.themepack" | tr -d ' ')" = "$n" ] ||
    { echo "member_count: the pack of $n members holds another count" >&2; exit 1; }
  rm -rf "$work/stage"
  pack=$work/Many$n.themepack
  ours="$extract -q -d $work/ours $pack"
  cab="cabextract -q -F *.jpg -d $work/cab $pack"
  seven="7zz e -y -o$work/seven $pack *.jpg -r"
  rm -rf "$work/ours" "$work/cab"
  $ours && $cab
  diff -r "$work/ours/Many$n" "$work/cab" >/dev/null ||
    { echo "member_count: the tools wrote different files" >&2; exit 1; }
  hyperfine -N --runs "$runs" --style none --export-json "$work/$n.json" \
    --prepare "rm -rf $work/ours $work/cab $work/seven" "$ours" "$cab" "$seven" >/dev/null 2>&1
  python3 - "$work/$n.json" "$n" <<'PY' || over=1
import json, sys
results = json.load(open(sys.argv[1]))["results"]
cpu = lambda r: r["user"] + r["system"]
cells = [f"{r['median']:7.3f} s (cpu {cpu(r):6.3f} s)" for r in results]
ratio = results[0]["median"] / results[1]["median"]
print(f"{sys.argv[2]:>8}  " + "  ".join(f"{c:26}" for c in cells) +
      f" {ratio:.2f} (cpu {cpu(results[0]) / cpu(results[1]):.2f})")
sys.exit(1 if sys.argv[2] == "65534" and ratio > 1.5 else 0)
PY
  rm -f "$pack"
done
if [ $over -eq 0 ]; then echo "within the goal"; else echo "OVER GOAL at 65,534 members"; fi
exit $over
