#!/usr/bin/env bash
# What pelmora-extract costs before any real work, beside cabextract: `--version`, and a tiny
# pack (a theme file and one small picture, LZX:21). hyperfine -N with a warm cache, medians of
# wall time and CPU time (user + system), in rounds; the goal is at most 1.2 times cabextract's
# time on both. Beside them, a program that does nothing (`true`): what any start costs on the
# machine, which both programs pay before their own work. Then what a start does, as strace shows it (when installed): the library
# look-ups that fail, and how often the pack is opened.
# Usage: bench/fixed_cost.sh [build dir]   (scripts/bench fixed_cost; BENCH_RUNS, BENCH_ROUNDS)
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

# The machine's speed drifts over a run of seconds (a virtual machine's neighbours, its
# clock): each pair is timed in ROUNDS rounds, the order of the commands turned about every
# round, and the goal is judged on the median of the rounds' ratios, with their range shown.
runs=${BENCH_RUNS:-300}
rounds=${BENCH_ROUNDS:-10}
per_round=$(((runs + rounds - 1) / rounds))
commands=(
  "pelmora-extract --version" "$extract --version"
  "cabextract --version" "cabextract --version"
  "pelmora-extract tiny pack" "$extract -q -d $work/ours $pack"
  "cabextract tiny pack" "cabextract -q -F *.jpg -d $work/theirs $pack"
  "a program that does nothing" "$(command -v true)"
)
for round in $(seq "$rounds"); do
  arguments=()
  for ((i = 0; i < ${#commands[@]}; i += 2)); do
    if ((round % 2)); then j=$i; else j=$((${#commands[@]} - 2 - i)); fi
    arguments+=(-n "${commands[j]}" "${commands[j + 1]}")
  done
  hyperfine -N --warmup 30 --runs "$per_round" --style none \
    --export-json "$work/times$round.json" --prepare "rm -rf $work/ours $work/theirs" \
    "${arguments[@]}" >/dev/null 2>&1
done
status=0
python3 - "$work" "$rounds" <<'PY' || status=$?
import json, statistics, sys
work, rounds = sys.argv[1], int(sys.argv[2])
rounds = [{r["command"]: r for r in json.load(open(f"{work}/times{n}.json"))["results"]}
          for n in range(1, rounds + 1)]
over = False
for what in ("--version", "tiny pack"):
    ours = [r["pelmora-extract " + what] for r in rounds]
    theirs = [r["cabextract " + what] for r in rounds]
    cpu = lambda r: (r["user"] + r["system"]) * 1000
    ratios = [o["median"] / t["median"] for o, t in zip(ours, theirs)]
    cpu_ratios = [cpu(o) / cpu(t) for o, t in zip(ours, theirs)]
    ms = lambda runs: statistics.median(r["median"] for r in runs) * 1000
    ratio = statistics.median(ratios)
    print(f"{what:10} pelmora-extract {ms(ours):6.2f} ms, cabextract {ms(theirs):6.2f} ms: "
          f"ratio {ratio:.2f} (rounds {min(ratios):.2f}-{max(ratios):.2f}), "
          f"cpu ratio {statistics.median(cpu_ratios):.2f} (goal 1.20)")
    over = over or ratio > 1.2
nothing = statistics.median(r["a program that does nothing"]["median"] for r in rounds) * 1000
print(f"any start: a program that does nothing (true) takes {nothing:.2f} ms")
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
