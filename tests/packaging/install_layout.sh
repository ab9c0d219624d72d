#!/usr/bin/env bash
# Installs the build into a staging folder with `cmake --install` (DESTDIR, as a packager does),
# at the prefix the build was configured for, and checks the layout the README promises: the
# programs in bin/ with their run path and without zlib or bzip2 among the libraries they load
# at start, the cabinet library in its private folder
# (lib/<multiarch>/pelmora for the prefix /usr, lib/pelmora for any other), the manual pages and
# completions, every size of the icon, the desktop entry's MIME type. Then it runs the staged
# programs with no library path set, which works only when cabtool finds its library from where
# it stands and the others carry theirs, and checks that pelmora-extract writes every picture
# of the sample pack.
# Usage: install_layout.sh BUILD_DIR SAMPLE_PACK
set -euo pipefail
build=$1 sample=$2
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
# shellcheck source=sample_pictures.sh
. "$here/sample_pictures.sh"
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
fail() { echo "install_layout: $*" >&2; exit 1; }
cached() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }

prefix=$(cached CMAKE_INSTALL_PREFIX)
DESTDIR="$stage/root" cmake --install "$build" >/dev/null
root=$stage/root$prefix

# The library folder as the README names it, worked out here rather than read back from the
# build: Debian's multiarch folder for /usr (the compiler knows its triplet), lib elsewhere.
if [ "$prefix" = /usr ]; then
  multiarch=$("$(cached CMAKE_CXX_COMPILER)" -print-multiarch)
  [ -n "$multiarch" ] || fail "the compiler names no multiarch triplet"
  libdir=lib/$multiarch
else
  libdir=lib
fi

gui=
[ -e "$build/bin/pelmora" ] && gui=1
programs=(pelmora-extract pelmora-pack cabtool)
expected=(
  "$libdir/pelmora/libcabinet.so"
  share/mime/packages/pelmora.xml
  share/bash-completion/completions/pelmora-extract share/bash-completion/completions/pelmora-pack
  share/bash-completion/completions/cabtool
  share/man/man1/pelmora-extract.1.gz share/man/man1/pelmora-pack.1.gz share/man/man1/cabtool.1.gz
  share/doc/pelmora/copyright share/doc/pelmora/changelog.gz
)
if [ -n "$gui" ]; then
  programs+=(pelmora)
  expected+=(share/applications/pelmora.desktop share/man/man1/pelmora.1.gz
             share/metainfo/org.pelmora.Pelmora.metainfo.xml)
fi
if [ -e "$build/bin/pelmora-thumbnailer" ]; then
  programs+=(pelmora-thumbnailer)
  expected+=(share/thumbnailers/pelmora.thumbnailer share/man/man1/pelmora-thumbnailer.1.gz)
fi
for program in "${programs[@]}"; do expected+=("bin/$program"); done
for path in "${expected[@]}"; do
  [ -e "$root/$path" ] || fail "not installed: $path"
done
# The library is the programs' own (cabtool links it, the others carry a copy): nothing of it
# anywhere else, least of all on the system's library path.
stray=$(find "$stage/root" -name 'libcabinet*' ! -path "$root/$libdir/pelmora/*")
[ -z "$stray" ] || fail "libcabinet installed outside $libdir/pelmora: $stray"
# cabtool links the library and finds it through its run path; the other programs carry it
# and no run path, which would be searched in vain for every library at each start.
runpath_of() { readelf -d "$root/bin/$1" | sed -n 's/.*(R\(UN\)\{0,1\}PATH).*\[\(.*\)\]/\2/p'; }
for program in "${programs[@]}"; do
  runpath=$(runpath_of "$program")
  if [ "$program" = cabtool ]; then
    [ "$runpath" = "\$ORIGIN/../$libdir/pelmora" ] || fail "cabtool: run path '$runpath'"
  else
    [ -z "$runpath" ] || fail "$program: run path '$runpath'"
  fi
done
# zlib and bzip2 are loaded when a run first needs them (an MSZIP folder, a gzip or bzip2
# file), not at every start: no program and not the library names them among what it needs.
needed_of() { readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'; }
for binary in "${programs[@]/#/$root/bin/}" "$root/$libdir/pelmora/libcabinet.so"; do
  at_start=$(needed_of "$binary" | grep -E '^lib(z|bz2)\.so' | tr '\n' ' ' || true)
  [ -z "$at_start" ] || fail "$(basename "$binary") loads ${at_start% } at every start"
done

if [ -n "$gui" ]; then
  # Every size of the icon that the sources draw, each a PNG of that many pixels square, from
  # 16 to 256 pixels, and no other.
  sizes=()
  for icon in "$source_dir"/app/resources/icon/pelmora-*.png; do
    size=${icon##*-}
    sizes+=("${size%.png}")
  done
  [[ " ${sizes[*]} " == *" 16 "* && " ${sizes[*]} " == *" 256 "* ]] ||
    fail "the sources draw the icon at ${sizes[*]} pixels, not 16 to 256"
  for size in "${sizes[@]}"; do
    icon=$root/share/icons/hicolor/${size}x${size}/apps/pelmora.png
    [ -f "$icon" ] || fail "not installed: the ${size}-pixel icon"
    # The PNG signature, then the width and height of its header chunk.
    read -r -a bytes <<<"$(od -An -v -tu1 -N24 "$icon" | tr -s ' \n' ' ')"
    [ "${bytes[*]:0:8}" = "137 80 78 71 13 10 26 10" ] || fail "$icon is not a PNG"
    width=$(((bytes[16] << 24) | (bytes[17] << 16) | (bytes[18] << 8) | bytes[19]))
    height=$(((bytes[20] << 24) | (bytes[21] << 16) | (bytes[22] << 8) | bytes[23]))
    [ "$width" -eq "$size" ] && [ "$height" -eq "$size" ] ||
      fail "the ${size}-pixel icon is $width by $height pixels"
  done
  installed=$(find "$root/share/icons" -name pelmora.png | wc -l)
  [ "$installed" -eq "${#sizes[@]}" ] || fail "$installed icons installed for ${#sizes[@]} sizes"

  # The menu entry opens theme packs: its MimeType names the type that the installed MIME
  # package gives both kinds of pack.
  type=$(sed -n 's/.*<mime-type type="\([^"]*\)".*/\1/p' "$root/share/mime/packages/pelmora.xml")
  for glob in '*.themepack' '*.deskthemepack'; do
    grep -qF "<glob pattern=\"$glob\"" "$root/share/mime/packages/pelmora.xml" ||
      fail "the MIME package does not claim $glob"
  done
  mime_types=$(sed -n 's/^MimeType=//p' "$root/share/applications/pelmora.desktop")
  [[ -n "$type" && ";$mime_types" == *";$type;"* ]] ||
    fail "the desktop entry's MimeType '$mime_types' does not name '$type'"
fi

# Run from the staged place, with the build's library folder nowhere in sight.
mkdir "$stage/work"
pictures=$(unset LD_LIBRARY_PATH
           check_sample_pictures "$root/bin/pelmora-extract" "$root/bin/cabtool" "$sample" \
             "$stage/work") || fail "the installed programs and the sample pack, above"
# The way back: the extracted pictures packed again, and the new pack extracted once more.
(unset LD_LIBRARY_PATH; "$root/bin/pelmora-pack" -q -o "$stage/work/Again.deskthemepack" \
  "$stage/work/Autumn" && "$root/bin/pelmora-extract" -q "$stage/work/Again.deskthemepack") ||
  fail "the installed pelmora-pack could not pack the sample's pictures"
diff -r "$stage/work/Autumn" "$stage/work/Again" >/dev/null ||
  fail "the packed pictures came back changed"
echo "installed under $prefix ($libdir/pelmora): layout complete," \
     "all $pictures pictures of the sample extracted and packed again"
