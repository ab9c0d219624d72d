#!/usr/bin/env bash
# Makes (once) the Wine prefix the Win32 window's tests share: a prefix of their own, since
# the other Windows tests keep theirs running without a display. Wine's own Tahoma and
# Marlett (Debian's fonts-wine) go into its Fonts folder, so that the window and its frame
# are drawn in the fonts they name; Wine draws the frames itself (no window manager runs on
# the virtual X server), a crash ends the program instead of opening a dialog, and the user's
# folders are the prefix's own, not links to the Unix home folder.
# Usage: wine_prefix.sh PREFIX
set -euo pipefail
prefix=$1
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winex11.drv="
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$(dirname "$prefix")"
exec 9>"$prefix.lock"
flock 9
[ -f "$prefix/.pelmora-ready" ] && exit 0
rm -rf "$prefix"
wineboot --init >/dev/null 2>&1
# Wine links the user's Pictures, Documents... to the Unix home folder: the window's tests
# write there (the Spotlight harvest), so they get folders of their own inside the prefix.
for link in "$prefix"/drive_c/users/*/*; do
  if [ -L "$link" ]; then
    rm "$link"
    mkdir "$link"
  fi
done
for font in tahoma tahomabd marlett; do
  if [ -f "/usr/share/wine/fonts/$font.ttf" ]; then
    cp "/usr/share/wine/fonts/$font.ttf" "$prefix/drive_c/windows/Fonts/"
  fi
done
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
wineserver -w
touch "$prefix/.pelmora-ready"
echo "Wine prefix for the window's tests: $prefix"
