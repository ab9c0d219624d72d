#!/usr/bin/env bash
# Listing a pack (-l) whose theme file is listed first but stored after its pictures: the
# theme's name is read in memory, decoding the folder up to the theme file and no further, and
# no temporary file is written. Two packs of stored pictures (random bytes, as JPEG data
# behave): 400 MB before the theme file, and 960 MB (past the 512 MB into its folder that the
# theme file is looked for; the pack's file name then names it). hyperfine -N medians beside
# `cabextract -l`, which does not read the theme file; with strace installed, the files the
# listing creates (a temporary file would be one).
# Usage: bench/theme_listing.sh [build dir]   (scripts/bench theme_listing; BENCH_RUNS)
set -euo pipefail
build=$(cd "${1:-$(dirname "$0")/../build}" && pwd)
extract=$build/bin/pelmora-extract
cabtool=$build/bin/cabtool
for tool in "$extract" "$cabtool"; do
  [ -x "$tool" ] || { echo "theme_listing: build $(basename "$tool") first" >&2; exit 1; }
done
for peer in cabextract hyperfine; do
  command -v $peer >/dev/null || { echo "theme_listing: $peer is missing" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
runs=${BENCH_RUNS:-5}
# MEGABYTES NAME: pictures of 120 MB each (the last one shorter) then the theme file, stored
# in one folder; the file table then lists the theme file first.
make_pack() {
  local megabytes=$1 name=$2 stage=$work/stage list=() i=0
  mkdir -p "$stage/DesktopBackground"
  while [ "$megabytes" -gt 0 ]; do
    i=$((i + 1))
    local part=$((megabytes < 120 ? megabytes : 120))
    head -c $((part << 20)) /dev/urandom >"$stage/DesktopBackground/img$i.jpg"
    list+=("DesktopBackground/img$i.jpg")
    megabytes=$((megabytes - part))
  done
  printf '[Theme]\r\nDisplayName=Deep %s\r\n' "$name" >"$stage/$name.theme"
  (cd "$stage" && "$cabtool" create -z none "$work/$name.themepack" "${list[@]}" \
    "$name.theme" >/dev/null)
  rm -rf "$stage"
  # The last record of the file table (the theme file) moved to its front; no offset changes.
  python3 - "$work/$name.themepack" <<'PY'
import struct, sys
path = sys.argv[1]
data = bytearray(open(path, "rb").read())
table, count = struct.unpack_from("<I", data, 16)[0], struct.unpack_from("<H", data, 28)[0]
records, at = [], table
for _ in range(count):
    end = data.index(0, at + 16) + 1
    records.append(bytes(data[at:end]))
    at = end
records.insert(0, records.pop())
data[table:at] = b"".join(records)
open(path, "wb").write(data)
PY
}

printf '%-20s %-12s %-26s %-26s %s\n' pack "theme name" "pelmora-extract -l" "cabextract -l" \
  "files created"
for case in "400 Within" "960 Beyond"; do
  read -r megabytes name <<<"$case"
  make_pack "$megabytes" "$name"
  pack=$work/$name.themepack
  shown=$("$extract" -l "$pack" | head -n1 | sed 's/^[^:]*: //')
  created=n/a
  if command -v strace >/dev/null; then
    strace -f -o "$work/trace.txt" -e trace=open,openat,creat "$extract" -l "$pack" >/dev/null
    created=$(grep -E 'O_CREAT|O_TMPFILE|creat\(' "$work/trace.txt" | grep -vc ENOENT || true)
  fi
  hyperfine -N --warmup 1 --runs "$runs" --style none --export-json "$work/$name.json" \
    "$extract -l $pack" "cabextract -l $pack" >/dev/null 2>&1
  python3 - "$work/$name.json" "$megabytes MB before" "$shown" "$created" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
cells = [f"{r['median'] * 1000:8.1f} ms (cpu {(r['user'] + r['system']) * 1000:6.1f})"
         for r in results]
print(f"{sys.argv[2]:20} {sys.argv[3]:12} " + " ".join(f"{c:26}" for c in cells) + f" {sys.argv[4]}")
PY
  rm -f "$pack"
done
