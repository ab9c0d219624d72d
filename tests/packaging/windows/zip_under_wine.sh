#!/usr/bin/env bash
# The Windows release's zip as a user takes it: unpacked into a fresh folder, its
# pelmora-extract.exe runs under Wine with nothing else of Pelmora in reach (no build folder on
# any search path) and extracts the sample pack, through the platform's cabinet.dll and through
# the zip's own pelmora-cabinet.dll, to the same bytes as cabextract.
# Usage: zip_under_wine.sh RELEASE.zip SAMPLE_PACK
set -euo pipefail
zip=$(realpath "$1") sample=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/release_checks.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir "$work/unpacked"
(cd "$work/unpacked" && cmake -E tar xf "$zip")
# The files lie at the top, as Explorer's "Extract all" gives them a folder of their own.
for name in pelmora.exe pelmora-extract.exe cabtool.exe pelmora-cabinet.dll README.txt LICENSE.txt; do
  [ -f "$work/unpacked/$name" ] || fail "the zip has no $name at its top: $(zip_names "$zip" | tr '\n' ' ')"
done

unset WINEPATH
for library in platform ours; do
  mkdir "$work/$library"
  cp "$sample" "$work/$library/"
  pack=$work/$library/$(basename "$sample")
  selection=()
  [ "$library" = ours ] && selection=(PELMORA_CABINET_LIBRARY=pelmora-cabinet.dll)
  env "${selection[@]}" "$here/../../../scripts/wine-run" "$work/unpacked/pelmora-extract.exe" \
    -q "$(windows_path "$pack")" </dev/null ||
    fail "the zip's pelmora-extract.exe failed on the sample ($library cabinet library)"
  pictures_match_cabextract "$pack" "$work/$library/$(basename "$sample" .themepack)"
done
echo "zip: $(zip_names "$zip" | wc -l) files; its pelmora-extract.exe extracts the sample with either cabinet library"
