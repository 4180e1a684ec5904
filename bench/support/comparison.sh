# Shared by the scripts that compare Quillmere with other tools. Sourced from
# the repository's top folder.

# Installs the Debian packages named (for the comparison only, not as project
# dependencies) unless the command before each is there: pairs of
# "command package".
install_comparison_tools() {
  local missing=()
  while [ $# -ge 2 ]; do
    command -v "$1" >/dev/null || missing+=("$2")
    shift 2
  done
  [ ${#missing[@]} -eq 0 ] && return
  echo "This comparison needs ${missing[*]}: installing them now, for this script only."
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# The photographs the comparisons reduce and lay out: five 2560 × 1600 JPEG
# wallpapers of Debian's plasma-workspace-wallpapers (boats on gravel, moss,
# a forest path, cups, a building's stripes: fine detail that folds into
# moiré when it is reduced without a filter). The package is downloaded
# into build/bench/photos and unpacked there, not installed. Sets `photos`
# (the folder) and `photo_names`.
fetch_photographs() {
  photos="$PWD/build/bench/photos"
  photo_names=(EveningGlow OneStandsOut Path ColorfulCups Grey)
  [ -f "$photos/Grey.jpg" ] && return
  mkdir -p "$photos"
  (cd "$photos" && apt-get download plasma-workspace-wallpapers >/dev/null 2>&1 &&
     dpkg -x plasma-workspace-wallpapers_*.deb unpacked)
  local name
  for name in "${photo_names[@]}"; do
    cp "$photos/unpacked/usr/share/wallpapers/$name/contents/images/2560x1600.jpg" "$photos/$name.jpg"
  done
  rm -rf "$photos/unpacked" "$photos"/plasma-workspace-wallpapers_*.deb
}
