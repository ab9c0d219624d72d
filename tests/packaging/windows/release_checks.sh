# Sourced by the Windows release's tests: what they check the same way.

fail() { echo "$*" >&2; exit 1; }

# The path a Windows program under Wine takes for a path of this machine (drive Z: is /).
windows_path() {
  local path
  path=$(realpath -m "$1")
  printf 'Z:%s' "${path//\//\\}"
}

# Checks that FOLDER holds exactly the JPEG and PNG members of PACK under their bare names,
# byte for byte as cabextract extracts them.
pictures_match_cabextract() {
  local pack=$1 folder=$2 reference name pictures=0
  reference=$(mktemp -d)
  cabextract -q -d "$reference" "$pack" || fail "cabextract could not extract $pack"
  while IFS= read -r -d '' member; do
    name=$(basename "$member")
    case ${name,,} in
      *.jpg | *.png)
        cmp -s "$member" "$folder/$name" || fail "$folder/$name differs from cabextract's $name"
        pictures=$((pictures + 1)) ;;
    esac
  done < <(find "$reference" -type f -print0)
  rm -rf "$reference"
  [ "$pictures" -gt 0 ] || fail "$pack holds no picture"
  [ "$(find "$folder" -type f | wc -l)" -eq "$pictures" ] ||
    fail "$folder holds more than the pack's $pictures pictures: $(ls "$folder")"
}

# The names in the release's zip, one a line, sorted.
zip_names() {
  cmake -E tar tf "$1" | sort
}
