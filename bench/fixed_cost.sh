#!/usr/bin/env bash
# What pelmora-extract costs before any real work, beside cabextract: `--version`, and a tiny
# pack (a theme file and one small picture, LZX:21). hyperfine -N with a warm cache, medians of
# wall time and CPU time (user + system); the goal is at most 1.2 times cabextract's time on
# both. Then what a start does, as strace shows it (when installed): the library look-ups that
# fail, and how often the pack is opened.
# Usage: bench/fixed_cost.sh [build dir]   (scripts/bench fixed_cost)
set -euo pipefail
build=$(cd "${1:-$(dirname "$0")/../build}" && pwd)
extract=$build/bin/pelmora-extract
cabtool=$build/bin/cabtool
for tool in "$extract" "$cabtool"; do
  [ -x "$tool" ] || { echo "fixed_cost: build $(basename "$tool") first" >&2; exit 1; }
done
command -v cabextract >/dev/null || { echo "fixed_cost: cabextract is missing" >&2; exit 1; }
command -v hyperfine >/dev/null || { echo "fixed_cost: hyperfine is missing" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/stage/DesktopBackground"
printf '[Theme]\r\nDisplayName=Tiny\r\n' >"$work/stage/Tiny.theme"
head -c 600 /dev/urandom >"$work/stage/DesktopBackground/tiny.jpg"
(cd "$work/stage" && "$cabtool" create -z lzx:21 "$work/Tiny.themepack" Tiny.theme \
  DesktopBackground/tiny.jpg >/dev/null)
pack=$work/Tiny.themepack
echo "pack: a theme file and one picture, LZX:21, $(stat -c %s "$pack") bytes"

runs=${BENCH_RUNS:-300}
hyperfine -N --warmup 30 --runs "$runs" --style none --export-json "$work/times.json" \
  --prepare "rm -rf $work/ours $work/theirs" \
  -n "pelmora-extract --version" "$extract --version" \
  -n "cabextract --version" "cabextract --version" \
  -n "pelmora-extract tiny pack" "$extract -q -d $work/ours $pack" \
  -n "cabextract tiny pack" "cabextract -q -F *.jpg -d $work/theirs $pack" >/dev/null 2>&1
status=0
python3 - "$work/times.json" <<'PY' || status=$?
import json, sys
runs = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
over = False
for what in ("--version", "tiny pack"):
    ours, theirs = runs["pelmora-extract " + what], runs["cabextract " + what]
    cpu = lambda r: (r["user"] + r["system"]) * 1000
    ratio = ours["median"] / theirs["median"]
    print(f"{what:10} pelmora-extract {ours['median'] * 1000:6.2f} ms (cpu {cpu(ours):5.2f} ms), "
          f"cabextract {theirs['median'] * 1000:6.2f} ms (cpu {cpu(theirs):5.2f} ms): "
          f"ratio {ratio:.2f}, cpu ratio {cpu(ours) / cpu(theirs):.2f} (goal 1.20)")
    over = over or ratio > 1.2
print("OVER GOAL" if over else "within the goal")
sys.exit(1 if over else 0)
PY

if command -v strace >/dev/null; then
  rm -rf "$work/ours"
  strace -f -o "$work/start.txt" -e trace=openat,open,stat,newfstatat,access \
    "$extract" -q -d "$work/ours" "$pack"
  failed=$(grep -E '\.so[.0-9]*"' "$work/start.txt" | grep -c ENOENT || true)
  opened=$(grep -E 'open(at)?\(.*Tiny\.themepack' "$work/start.txt" | grep -vc ENOENT || true)
  echo "start: $failed failing library look-ups; the pack opened $opened times" \
    "(its check, the archive's facts, the listing pass, the extraction pass)"
fi
exit $status
