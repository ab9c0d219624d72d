#!/usr/bin/env bash
# The installed pelmora-thumbnailer run the way GNOME's thumbnail factory runs a thumbnailer:
# bubblewrap with only /usr (and the loader's cache) visible, every namespace unshared (no
# network), no display, the pack bound read-only under another name in /tmp and an empty /tmp
# of its own for the output; the command line taken from the installed .thumbnailer file.
# The build is installed into a staging folder with the prefix /usr; bubblewrap 0.8 cannot
# overlay it onto the system's /usr, so the staged /usr is bound over /usr/local inside the
# sandbox, where the thumbnailer (found on the search path) and its private cabinet library
# still lie under /usr and nothing else is visible.
# Usage: sandboxed_run.sh BUILD_DIR SAMPLE_PACK      (exit 77: bubblewrap cannot run here)
set -euo pipefail
build=$1 sample=$2
fail() { echo "sandboxed_run: $*" >&2; exit 1; }

command -v bwrap >/dev/null || { echo "sandboxed_run: skipped: bubblewrap (bwrap) is not installed"; exit 77; }
bwrap --ro-bind / / --unshare-all true 2>/dev/null ||
  { echo "sandboxed_run: skipped: bubblewrap cannot make a sandbox here (no user namespaces)"; exit 77; }
[ -d /usr/local ] || { echo "sandboxed_run: skipped: no /usr/local to bind the staged install over"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
DESTDIR="$work/stage" cmake --install "$build" --prefix /usr >/dev/null
entry=$work/stage/usr/share/thumbnailers/pelmora.thumbnailer
[ -f "$entry" ] || fail "share/thumbnailers/pelmora.thumbnailer is not installed"
exec_line=$(sed -n 's/^Exec=//p' "$entry")
try_exec=$(sed -n 's/^TryExec=//p' "$entry")
[ -x "$work/stage/usr/bin/$try_exec" ] || fail "TryExec=$try_exec is not an installed program"

# GNOME's own options: the usr-merged folders as links or read-only binds, /proc, /dev.
system=()
for dir in bin lib lib64 sbin; do
  if [ -L "/$dir" ]; then
    system+=(--symlink "$(readlink "/$dir")" "/$dir")
  elif [ -d "/$dir" ]; then
    system+=(--ro-bind "/$dir" "/$dir")
  fi
done

# A sanitizer build reads its suppression files at start: bind them in where they lie, or the
# thumbnailer stops before doing anything.
for options in "${TSAN_OPTIONS:-}" "${ASAN_OPTIONS:-}" "${LSAN_OPTIONS:-}" "${UBSAN_OPTIONS:-}"; do
  for option in ${options//:/ }; do
    case $option in
      suppressions=/*) system+=(--ro-bind "${option#suppressions=}" "${option#suppressions=}") ;;
    esac
  done
done

# One run as the factory makes it: the pack as /tmp/gnome-desktop-file-to-thumbnail.EXT, the
# thumbnail expected in /tmp/gnome-desktop-thumbnailer.png.
thumbnail() {  # PACK SIZE OUTDIR
  local pack=$1 size=$2 outdir=$3 input=/tmp/gnome-desktop-file-to-thumbnail.themepack
  local output=/tmp/gnome-desktop-thumbnailer.png
  local command=${exec_line//%s/$size}
  command=${command//%i/$input}
  command=${command//%o/$output}
  # shellcheck disable=SC2086 # the Exec line is split into words, as the factory splits it
  env -u DISPLAY -u WAYLAND_DISPLAY -u LD_LIBRARY_PATH -u PELMORA_CABINET_LIBRARY \
    bwrap --ro-bind /usr /usr --ro-bind /etc/ld.so.cache /etc/ld.so.cache \
      --ro-bind "$work/stage/usr" /usr/local "${system[@]}" \
      --proc /proc --dev /dev --chdir / --setenv GIO_USE_VFS local \
      --setenv PATH /usr/local/bin:/usr/bin:/bin --unshare-all --die-with-parent \
      --bind "$outdir" /tmp --ro-bind "$pack" "$input" \
      $command
}

mkdir "$work/good"
thumbnail "$sample" 256 "$work/good" 2>"$work/good.err" || fail "the sample failed: $(cat "$work/good.err")"
png=$work/good/gnome-desktop-thumbnailer.png
[ -f "$png" ] || fail "no thumbnail written"
[ "$(head -c 8 "$png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "the thumbnail is not a PNG file"
width=$((16#$(od -An -tx1 -j16 -N4 "$png" | tr -d ' \n')))
height=$((16#$(od -An -tx1 -j20 -N4 "$png" | tr -d ' \n')))
[ "$width" -le 256 ] && [ "$height" -le 256 ] && { [ "$width" -eq 256 ] || [ "$height" -eq 256 ]; } ||
  fail "the thumbnail is $width x $height, not 256 on its longer side"
# Nothing but the thumbnail (and the bind's mount point) is left in the sandbox's /tmp.
left=$(cd "$work/good" && ls -A | grep -v -x -e gnome-desktop-thumbnailer.png -e gnome-desktop-file-to-thumbnail.themepack || true)
[ -z "$left" ] || fail "left in /tmp: $left"

# A broken pack fails inside the sandbox as outside: status 1, nothing written.
head -c 1000 "$sample" >"$work/broken.themepack"
mkdir "$work/bad"
status=0
thumbnail "$work/broken.themepack" 256 "$work/bad" 2>"$work/bad.err" || status=$?
[ "$status" -eq 1 ] || fail "a broken pack gave status $status: $(cat "$work/bad.err")"
[ ! -e "$work/bad/gnome-desktop-thumbnailer.png" ] || fail "a broken pack left a thumbnail"
echo "sandboxed run: ${width} x ${height} thumbnail of the sample; a broken pack refused"
