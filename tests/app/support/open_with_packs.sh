# Sourced by the tests that open packs by naming them to the program, the Qt window's and the
# Win32 window's. The caller defines make_cabinet CABINET FILE... with the cabinet maker it
# has. Gives:
#   make_pack FOLDER NAME   FOLDER/NAME.themepack: a theme file and two pictures, staged in
#                           FOLDER/stage-NAME
#   extracted FOLDER NAME   waits until the pack's pictures are in FOLDER/NAME, then checks
#                           them byte for byte, and that nothing else is there
make_pack() {
  local folder=$1 name=$2
  mkdir -p "$folder/stage-$name/DesktopBackground"
  ( cd "$folder/stage-$name"
    printf '[Theme]\n' >"$name.theme"
    head -c 40000 /dev/urandom >"DesktopBackground/$name-1.jpg"
    head -c 30000 /dev/urandom >"DesktopBackground/$name-2.png"
    make_cabinet "$folder/$name.themepack" "$name.theme" "DesktopBackground/$name-1.jpg" \
      "DesktopBackground/$name-2.png" )
}

# Called as a condition, where set -e does not act: every step answers for itself.
extracted() {
  local folder=$1 name=$2
  for _ in $(seq 300); do
    [ -f "$folder/$name/$name-1.jpg" ] && [ -f "$folder/$name/$name-2.png" ] && break
    sleep 0.1
  done
  cmp "$folder/stage-$name/DesktopBackground/$name-1.jpg" "$folder/$name/$name-1.jpg" || return 1
  cmp "$folder/stage-$name/DesktopBackground/$name-2.png" "$folder/$name/$name-2.png" || return 1
  local left
  left=$(ls -A "$folder/$name" | sort | paste -sd' ')
  if [ "$left" != "$name-1.jpg $name-2.png" ]; then
    echo "$name: the folder holds $left" >&2
    return 1
  fi
}
