#!/usr/bin/env bash
# The Windows installer as a user meets it, under Wine in a prefix of the test's own on a
# virtual X server. Another program's entries for theme packs are planted first. A silent
# install must put the zip's files, byte for byte, and an uninstaller into
# %LOCALAPPDATA%\Programs\Pelmora, add the Start menu entry, offer "Open with Pelmora" for both
# extensions without taking over their default program, and show in "Apps & features". The
# installed pelmora-extract.exe extracts the sample like cabextract; pelmora.exe, started from
# the Start menu, shows its window. The uninstaller, run as Windows runs it (the entry's
# QuietUninstallString), must leave the registry's classes as they were before, nothing that
# names Pelmora in the registry, and no file of ours. A second install into a folder of the
# user's own extracted pictures must leave them untouched when it is removed.
# Usage: installer_under_wine.sh SETUP.exe RELEASE.zip VERSION PUBLISHER CAPTION SAMPLE_PACK
set -euo pipefail
setup=$(realpath "$1") zip=$(realpath "$2") version=$3 publisher=$4 caption=$5 sample=$6
here=$(cd "$(dirname "$0")" && pwd)
source "$here/release_checks.sh"
source "$here/../../app/support/x_server.sh"
start_x_server || exit 1

# Wine's home and prefix are the test's: no Mono or Gecko prompts, and no menu entries or file
# types written into this machine's desktop on the installer's behalf.
export WINEPREFIX=$runtime/prefix HOME=$runtime/home WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset WINEPATH
trap 'wineserver -k 2>/dev/null || true; cleanup' EXIT
mkdir -p "$HOME"
wineboot --init >/dev/null 2>&1

# A Windows program's output, its lines ended as on this machine.
run() { wine "$@" </dev/null | tr -d '\r'; }
# The paths of this machine for Windows paths.
unix_path() { run winepath -u "$1"; }

classes='HKCU\Software\Classes'
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Pelmora'
{ read -r localappdata; read -r appdata; } < <(run cmd /c 'echo %LOCALAPPDATA%& echo %APPDATA%')
default_dir="$localappdata\\Programs\\Pelmora"
shortcut=$(unix_path "$appdata\\Microsoft\\Windows\\Start Menu\\Programs\\Pelmora.lnk")

# Another program's theme packs: the default program of both extensions and its "Open with"
# entry for .themepack. They must all be there after Pelmora came and went.
cat >"$runtime/foreign.reg" <<'REG'
Windows Registry Editor Version 5.00

[HKEY_CURRENT_USER\Software\Classes\.themepack]
@="Foreign.ThemePack"

[HKEY_CURRENT_USER\Software\Classes\.themepack\OpenWithProgids]
"Foreign.ThemePack"=hex(0):

[HKEY_CURRENT_USER\Software\Classes\.deskthemepack]
@="Foreign.ThemePack"
REG
run reg import "$(windows_path "$runtime/foreign.reg")" >/dev/null
# The registry as text: reg export writes UTF-16.
export_key() {
  run reg export "$1" "$(windows_path "$2")" /y >/dev/null || fail "reg export $1 failed"
  iconv -f UTF-16LE -t UTF-8 "$2" | tr -d '\r' >"$2.txt"
}
export_key "$classes" "$runtime/classes-before.reg"

# The values of one key, one a line: NAME<tab>TYPE<tab>DATA.
values_of() {
  { run reg query "$1" || true; } | sed -nE 's/^    (.*)    (REG_[A-Z_]+)( {4}(.*))?$/\1\t\2\t\4/p'
}
# Checks one value of the installed state; each key is read once.
declare -A installed_values
expect_value() {
  local key=$1 name=$2 expected=$3 line
  [ -n "${installed_values[$key]+read}" ] || installed_values[$key]=$(values_of "$key")
  line=$(awk -F '\t' -v name="$name" '$1 == name' <<<"${installed_values[$key]}" | head -n 1)
  [ -n "$line" ] || fail "no value $name in $key"
  [ "$(cut -f 3- <<<"$line")" = "$expected" ] ||
    fail "$key $name: '$(cut -f 3- <<<"$line")', expected '$expected'"
}

# Runs the uninstaller as "Apps & features" does when asked to be quiet, and waits until it is
# done: it copies itself to the temporary folder and runs from there, so the program started
# ends at once; every Wine program has ended once the server has.
uninstall_quietly() {
  local command exe
  command=$(values_of "$uninstall_key" | awk -F '\t' '$1 == "QuietUninstallString" { print $3 }')
  [[ "$command" =~ ^\"([^\"]+)\"\ /S$ ]] || fail "QuietUninstallString is '$command'"
  exe=${BASH_REMATCH[1]}
  run "$exe" /S >/dev/null || fail "the uninstaller failed"
  wineserver -w
}

# Nothing of ours anywhere in the registry, and the classes exactly as before.
registry_clean() {
  export_key "$classes" "$runtime/classes-after.reg"
  diff "$runtime/classes-before.reg.txt" "$runtime/classes-after.reg.txt" >&2 ||
    fail "the uninstaller changed HKCU\\Software\\Classes (above: before, after)"
  for root in HKCU HKLM; do
    export_key "$root" "$runtime/$root.reg"
    if grep -i pelmora "$runtime/$root.reg.txt" >&2; then
      fail "left in $root after uninstalling (above)"
    fi
  done
}

# The folder holds the zip's files, byte for byte, and the uninstaller.
holds_the_release() {
  local folder=$1
  mkdir -p "$runtime/zip"
  (cd "$runtime/zip" && cmake -E tar xf "$zip")
  while read -r name; do
    cmp -s "$runtime/zip/$name" "$folder/$name" || fail "$folder/$name is not the zip's $name"
  done < <(zip_names "$zip")
  [ -f "$folder/uninstall.exe" ] || fail "no uninstall.exe in $folder"
}

# --- A silent install where Windows puts per-user programs.
run "$setup" /S >/dev/null || fail "the silent install failed"
dir=$(unix_path "$default_dir")
holds_the_release "$dir"
[ "$(find "$dir" -type f | wc -l)" -eq "$(($(zip_names "$zip" | wc -l) + 1))" ] ||
  fail "$dir holds more than the release and its uninstaller: $(ls "$dir")"
for name in pelmora.exe pelmora-extract.exe cabtool.exe pelmora-cabinet.dll README.txt LICENSE.txt; do
  [ -f "$dir/$name" ] || fail "not installed: $name"
done
[ -f "$shortcut" ] || fail "no Start menu entry $shortcut"
grep -aqiF "$default_dir\\pelmora.exe" "$shortcut" || fail "the Start menu entry does not start pelmora.exe"

open_command="\"$default_dir\\pelmora.exe\" \"%1\""
while IFS='|' read -r key name expected; do
  expect_value "$key" "$name" "$expected"
done <<TABLE
$classes\\Pelmora.ThemePack\\shell\\open\\command|(Default)|$open_command
$classes\\Pelmora.ThemePack\\DefaultIcon|(Default)|$default_dir\\pelmora.exe,0
$classes\\Applications\\pelmora.exe|FriendlyAppName|Pelmora
$classes\\Applications\\pelmora.exe\\shell\\open\\command|(Default)|$open_command
$classes\\.themepack\\OpenWithProgids|Pelmora.ThemePack|
$classes\\.deskthemepack\\OpenWithProgids|Pelmora.ThemePack|
$classes\\.themepack\\OpenWithProgids|Foreign.ThemePack|
$classes\\.themepack|(Default)|Foreign.ThemePack
$classes\\.deskthemepack|(Default)|Foreign.ThemePack
$uninstall_key|DisplayName|Pelmora
$uninstall_key|DisplayVersion|$version
$uninstall_key|Publisher|$publisher
$uninstall_key|InstallLocation|$default_dir
$uninstall_key|DisplayIcon|$default_dir\\pelmora.exe,0
$uninstall_key|UninstallString|"$default_dir\\uninstall.exe"
$uninstall_key|QuietUninstallString|"$default_dir\\uninstall.exe" /S
$uninstall_key|NoModify|0x1
$uninstall_key|NoRepair|0x1
TABLE
# "Apps & features" shows the size in KB: the installed files' within a tenth.
size_kb=$(($(awk -F '\t' '$1 == "EstimatedSize" { print $3 }' <<<"${installed_values[$uninstall_key]}")))
actual_kb=$(($(du -sb "$dir" | cut -f 1) / 1024))
if [ $((size_kb * 10)) -lt $((actual_kb * 9)) ] || [ $((size_kb * 10)) -gt $((actual_kb * 11)) ]; then
  fail "EstimatedSize is $size_kb KB; the files take $actual_kb KB"
fi
# Per user only: nothing for the whole machine.
export_key HKLM "$runtime/HKLM-installed.reg"
if grep -i pelmora "$runtime/HKLM-installed.reg.txt" >&2; then
  fail "the installer wrote under HKLM (above)"
fi
echo "installed: the release's files, the Start menu entry, Open with for both types, the Apps & features entry"

# The installed command line on the sample, with the platform's cabinet.dll and with ours.
mkdir -p "$runtime/Downloads"
cp "$sample" "$runtime/Downloads/"
pack=$runtime/Downloads/$(basename "$sample")
pictures=$runtime/Downloads/$(basename "$sample" .themepack)
run "$default_dir\\pelmora-extract.exe" -q "$(windows_path "$pack")" >/dev/null ||
  fail "the installed pelmora-extract.exe failed on the sample"
pictures_match_cabextract "$pack" "$pictures"
PELMORA_CABINET_LIBRARY=pelmora-cabinet.dll \
  run "$default_dir\\pelmora-extract.exe" -q -d "$(windows_path "$runtime/ours")" \
  "$(windows_path "$pack")" >/dev/null ||
  fail "the installed pelmora-extract.exe failed on the sample with pelmora-cabinet.dll"
pictures_match_cabextract "$pack" "$runtime/ours/$(basename "$sample" .themepack)"
echo "installed pelmora-extract.exe: the sample's pictures equal cabextract's"

# The window, started as a user starts it: from the Start menu.
wine start /unix "$shortcut" </dev/null >/dev/null 2>&1 || fail "the Start menu entry did not start"
shown=
for _ in $(seq 300); do
  if xwininfo -name "$caption" >/dev/null 2>&1; then shown=1; break; fi
  sleep 0.2
done
[ -n "$shown" ] || fail "pelmora.exe showed no window named $caption"
# Closed as Windows asks a program to close; whatever is left of it then is ended, so that
# nothing of ours runs while it is uninstalled.
run taskkill /im pelmora.exe >/dev/null || true
for _ in $(seq 50); do
  xwininfo -name "$caption" >/dev/null 2>&1 || break
  sleep 0.2
done
run taskkill /f /im pelmora.exe >/dev/null 2>&1 || true
echo "installed pelmora.exe: started from the Start menu, showed its window $caption"

uninstall_quietly
[ ! -e "$dir" ] || fail "left behind after uninstalling: $(find "$dir")"
[ ! -e "$shortcut" ] || fail "the Start menu entry outlived the uninstaller"
registry_clean
leftovers=$(find "$WINEPREFIX/drive_c" -iname '*pelmora*')
[ -z "$leftovers" ] || fail "left behind after uninstalling: $leftovers"
echo "uninstalled: no file and no registry entry of ours; the other program's entries as they were"

# --- Installed into the folder of the pictures just extracted, then removed: the user's
# pictures stay, exactly as they were, and nothing of ours does.
run "$setup" /S "/D=$(windows_path "$pictures")" >/dev/null || fail "the install into $pictures failed"
holds_the_release "$pictures"
uninstall_quietly
pictures_match_cabextract "$pack" "$pictures"
registry_clean
echo "installed into a folder of the user's pictures and removed: the pictures untouched"
