#!/usr/bin/env bash
# The Win32 window as Wine shows it on a virtual X server: its caption and a client area of
# 292 by 123 pixels at 96 DPI; with Wine's display at 144 DPI a client area of 438 by 185, and
# its two texts drawn half as large again and whole. The texts are compared between the two
# screenshots: each text's ink (its dark pixels) must be half as large again in both
# directions, at the same height in the window, scaled, and clear of its label's ends; a font
# left at its 96-DPI size, or a label left at its 96-DPI size that cuts the larger text off,
# both fail.
# Exits 77 (skipped) only when no X server can be started.
set -euo pipefail
source "$(dirname "$0")/wine_window.sh"
start_x_server || { echo "SKIPPED: no X server could be started"; exit 77; }
command -v convert >/dev/null || fail "ImageMagick is missing (scripts/bootstrap installs it)"

# Shows the window at DPI, with a status long enough to measure (a pack that does not exist
# fails), checks what it reports, and keeps a screenshot of its client area and where its
# labels lie in it.
look_at() {
  local dpi=$1 expected=$2
  start_wine "$dpi"
  wine_start "$PELMORA_EXE" "Z:${runtime//\//\\}\\Missing.themepack"
  wait_complete || fail "at $dpi DPI the window never showed its status"
  [ "$(probe_value windows)" = 1 ] || fail "at $dpi DPI: $(probe_value windows) windows"
  [ "$(probe_value caption)" = "$caption" ] || fail "caption '$(probe_value caption)', expected $caption"
  [ "$(probe_value dpi)" = "$dpi" ] || fail "the window is at $(probe_value dpi) DPI, expected $dpi"
  [ "$(probe_value client)" = "$expected" ] ||
    fail "client area at $dpi DPI: $(probe_value client), expected $expected"
  [ "$(probe_value status)" = "Complete! 1 pack failed" ] || fail "unexpected status"
  [ "$(probe_value link)" = 1 ] || fail "the gallery link is hidden"
  echo "$dpi DPI: caption $(probe_value caption), client area $(probe_value client)"
  # The pointer off the window: the link changes colour under it.
  xdotool mousemove 0 0
  sleep 0.5
  local origin x y
  origin=$(probe_value origin)
  import -window root -crop "${expected/x/x}+${origin/,/+}" +repage "$runtime/client-$dpi.png"
  for label in status link; do
    IFS=, read -r x y w h <<<"$(probe_value ${label}_rect)"
    echo "$((x - ${origin%,*})) $((y - ${origin#*,})) $w $h" >"$runtime/$label-$dpi.rect"
  done
  probe close >/dev/null
  probe gone 10 >/dev/null || fail "the window did not close"
}

# The box of a label's dark pixels in a client screenshot: "left top width height" in the
# client area.
ink_of() {
  local dpi=$1 label=$2 x y w h box
  read -r x y w h <"$runtime/$label-$dpi.rect"
  box=$(convert "$runtime/client-$dpi.png" -crop "${w}x${h}+$x+$y" +repage -colorspace Gray \
          -threshold 60% -format '%@' info:)
  [[ $box =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] || fail "no text in $label at $dpi DPI"
  echo "$((x + BASH_REMATCH[3])) $((y + BASH_REMATCH[4])) ${BASH_REMATCH[1]} ${BASH_REMATCH[2]}"
}

look_at 96 292x123
look_at 144 438x185

for label in status link; do
  read -r x1 y1 w1 h1 < <(ink_of 96 $label)
  read -r x2 y2 w2 h2 < <(ink_of 144 $label)
  echo "$label text: ${w1}x$h1 at $x1,$y1 (96 DPI), ${w2}x$h2 at $x2,$y2 (144 DPI)"
  # Glyphs are hinted to whole pixels at each size: sizes within 10 % of one and a half times,
  # places within 4 pixels.
  for pair in "$w1 $w2 width" "$h1 $h2 height"; do
    read -r small large what <<<"$pair"
    if [ $((large * 100)) -lt $((small * 135)) ] || [ $((large * 100)) -gt $((small * 165)) ]; then
      fail "$label text at 144 DPI: $what $large, expected about $((small * 3 / 2)) (clipped or not scaled)"
    fi
  done
  # Each text keeps its height in the window (centres within 4 pixels), and lies inside its
  # label, clear of the label's ends, where a label too narrow would cut it.
  distance=$(((2 * y2 + h2) * 2 - (2 * y1 + h1) * 3))
  [ ${distance#-} -le 16 ] || fail "$label text at 144 DPI lies at $y2, expected about $((y1 * 3 / 2))"
  read -r lx ly lw lh <"$runtime/$label-144.rect"
  lw=$((lw < 438 - lx ? lw : 438 - lx))
  if [ "$x2" -le "$lx" ] || [ $((x2 + w2)) -ge $((lx + lw)) ]; then
    fail "$label text at 144 DPI reaches the end of its label: cut off"
  fi
done
echo "the texts at 144 DPI are the 96-DPI ones, half as large again and whole"
