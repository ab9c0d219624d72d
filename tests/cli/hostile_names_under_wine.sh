#!/usr/bin/env bash
# hostile_names_under_wine.sh WINE_RUN PELMORA_EXTRACT_EXE
# The Windows pelmora-extract.exe under Wine against names Windows reads in its own way: packs
# named with dots only, packs whose names differ in letter case or trailing dots alone, a
# user's folder that looks like a numbered pack folder, stored folders named like devices,
# and a set of five cabinets whose third is missing. The cabinet library is the platform's,
# or the one PELMORA_CABINET_LIBRARY names.
set -euo pipefail
wine_run=$1 extract=$2
command -v gcab >/dev/null || { echo "SKIP: gcab is not installed"; exit 77; }
corpus=$(cd "$(dirname "$0")/../data/cabinets/cabd" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/pelmora-wine-XXXXXX")
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL $*"; failed=1; }

# A pack of one picture whose content names the pack.
pack() {
  local path=$1 stage
  stage=$(mktemp -d "$work/stage-XXXXXX")
  mkdir -p "$(dirname "$path")"
  printf '%s' "$path" >"$stage/img1.jpg"
  (cd "$stage" && gcab -c "$path" img1.jpg >/dev/null)
  rm -rf "$stage"
}

# Pack folders: never the target itself, its parent or a folder beside it; case twins and
# trailing dots apart; the user's "autumn (2)" and "out (2)" untouched.
cd "$work"
for p in p/.themepack p/..themepack p/...themepack a/Autumn.themepack b/autumn.themepack \
         a/Autumn..themepack; do
  pack "$work/$p"
done
mkdir -p "out/autumn (2)" "out (2)"
echo "user's" >"out/autumn (2)/keep.jpg"
echo "user's" >"out (2)/keep.jpg"
if ! "$wine_run" "$extract" -q -d out p/.themepack p/..themepack p/...themepack \
     a/Autumn.themepack b/autumn.themepack a/Autumn..themepack; then
  fail "folders: pelmora-extract.exe failed"
fi
expected="Autumn/img1.jpg:$work/a/Autumn.themepack
Autumn (4)/img1.jpg:$work/a/Autumn..themepack
_/img1.jpg:$work/p/.themepack
_ (2)/img1.jpg:$work/p/..themepack
_ (3)/img1.jpg:$work/p/...themepack
autumn (2)/keep.jpg:user's
autumn (3)/img1.jpg:$work/b/autumn.themepack"
actual=$(cd out && find . -type f | sed 's|^\./||' | LC_ALL=C sort | while read -r f; do
  echo "$f:$(cat "$f")"; done)
[ "$actual" = "$(echo "$expected" | LC_ALL=C sort)" ] ||
  fail "folders: got
$actual"
[ "$(cat "out (2)/keep.jpg")" = "user's" ] || fail "folders: the folder beside the target changed"
[ "$(find "$work" -maxdepth 1 -type f | wc -l)" -eq 0 ] || fail "folders: a file beside the target"
[ $failed -eq 0 ] && echo "ok   pack folders"

# Several packs at once give what one after the other gives: the same lines, the same folders.
for jobs in 1 4; do
  mkdir -p "jobs$jobs"
  "$wine_run" "$extract" -j $jobs -d "jobs$jobs" p/.themepack p/..themepack p/...themepack \
    a/Autumn.themepack b/autumn.themepack a/Autumn..themepack \
    >"jobs$jobs.out" 2>"jobs$jobs.err" || fail "jobs: pelmora-extract.exe -j $jobs failed"
  sed -i "s|jobs$jobs|jobsN|g" "jobs$jobs.out"
done
cmp -s jobs1.out jobs4.out || fail "jobs: -j 4 printed otherwise than -j 1: $(diff jobs1.out jobs4.out)"
diff -r jobs1 jobs4 >/dev/null || fail "jobs: -j 4 wrote otherwise than -j 1"
[ $failed -eq 0 ] && echo "ok   several packs at once"

# Stored folders named like devices: each refuses its member alone, the rest comes out.
mkdir -p devices/CON devices/aux devices/COM1.dir devices/LPT1 devices/NUL devices/ok
for d in CON aux COM1.dir LPT1 NUL ok; do echo "$d" >"devices/$d/$d.jpg"; done
(cd devices && gcab -c "$work/devices.themepack" CON/CON.jpg aux/aux.jpg COM1.dir/COM1.dir.jpg \
   LPT1/LPT1.jpg NUL/NUL.jpg ok/ok.jpg >/dev/null)
status=0
"$wine_run" "$extract" -q -p -d dev devices.themepack 2>"$work/devices.err" || status=$?
refused=$(grep -c "Stored name leads outside the base directory" "$work/devices.err" || true)
[ $status -eq 1 ] || fail "devices: exit status $status"
[ "$refused" -eq 5 ] || fail "devices: $refused members refused: $(cat "$work/devices.err")"
[ "$(cd dev/devices && find . | LC_ALL=C sort | tr '\n' ' ')" = ". ./ok ./ok/ok.jpg " ] ||
  fail "devices: left $(cd dev/devices && find . | tr '\n' ' ')"
[ $status -eq 1 ] && [ "$refused" -eq 5 ] && echo "ok   device-named stored folders"

# A set of five whose third cabinet is missing: every member runs into it and fails alone,
# naming it, and the pack says the rest of the set is missing.
mkdir set
for n in 1 2 4 5; do cp "$corpus/multi_basic_pt$n.cab" "set/cabd_multi_basic_pt$n.cab"; done
status=0
"$wine_run" "$extract" -q -a -d setout set/cabd_multi_basic_pt1.cab 2>"$work/set.err" || status=$?
named=$(grep -c 'The next cabinet "cabd_multi_basic_pt3.cab" cannot be used' "$work/set.err" || true)
missing=$(grep -c "the members stored from there on are missing" "$work/set.err" || true)
[ $status -eq 1 ] || fail "set: exit status $status"
[ "$named" -eq 4 ] && [ "$missing" -eq 1 ] || fail "set: $(cat "$work/set.err")"
[ ! -e setout/cabd_multi_basic_pt1 ] || fail "set: an empty folder was left"
[ $status -eq 1 ] && [ "$named" -eq 4 ] && echo "ok   a set with a missing cabinet"
exit $failed
