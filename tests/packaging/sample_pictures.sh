# Sourced by install_layout.sh and scripts/check-package: the installed pelmora-extract must
# write every picture of the sample pack, byte for byte as the pack holds it, and nothing else.
#
# check_sample_pictures PELMORA_EXTRACT CABTOOL SAMPLE_PACK WORK_FOLDER
# Prints the number of pictures; on a failure says why on standard error and returns 1.
check_sample_pictures() {
  local extract=$1 cabtool=$2 sample=$3 work=$4 member name pictures=0
  cp "$sample" "$work/Autumn.themepack"
  "$extract" -q "$work/Autumn.themepack" ||
    { echo "$extract could not extract the sample pack" >&2; return 1; }
  # Every member, as cabtool extracts them: the pictures are those named *.jpg or *.png in
  # any letter case, from any folder of the pack.
  "$cabtool" extract -d "$work/every-member" "$work/Autumn.themepack" >/dev/null ||
    { echo "$cabtool could not extract the sample pack" >&2; return 1; }
  while IFS= read -r -d '' member; do
    name=$(basename "$member")
    case ${name,,} in
      *.jpg | *.png)
        cmp -s "$member" "$work/Autumn/$name" ||
          { echo "$name: missing or not the pack's member" >&2; return 1; }
        pictures=$((pictures + 1)) ;;
    esac
  done < <(find "$work/every-member" -type f -print0)
  [ "$pictures" -gt 0 ] || { echo "the sample pack holds no picture" >&2; return 1; }
  [ "$(find "$work/Autumn" -type f | wc -l)" -eq "$pictures" ] ||
    { echo "more files than the pack's pictures in $work/Autumn" >&2; return 1; }
  echo "$pictures"
}
