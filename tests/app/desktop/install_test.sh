#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a desktop gets:
# the program and its user guide, the icon at every size, the desktop entry
# and the AppStream metadata (both validated), the manual page (rendered) and
# the package's licence and changelog, and the installed program's --help (the options, and the guide found in the
# installed tree even when the working directory holds a decoy).
#
#   install_test.sh <build folder> <app id> <icon size>...
set -uo pipefail
build=$1 app_id=$2
shift 2
sizes=("$@")

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

cmake --install "$build" --prefix "$prefix" >/dev/null || { echo "FAILED: cmake --install"; exit 1; }

program=$prefix/bin/quillmere
guide=$prefix/share/quillmere/quillmere_help.pdf
entry=$prefix/share/applications/$app_id.desktop
metainfo=$prefix/share/metainfo/$app_id.metainfo.xml
manual=$prefix/share/man/man1/quillmere.1.gz
docs=$prefix/share/doc/quillmere

[ -x "$program" ] || fail "no program at bin/quillmere"
[ "$(head -c 5 "$guide" 2>/dev/null)" = "%PDF-" ] || fail "no PDF guide at share/quillmere"

for size in "${sizes[@]}"; do
  icon=$prefix/share/icons/hicolor/${size}x${size}/apps/quillmere.png
  got=$(identify -format '%wx%h %[channels]' "$icon" 2>/dev/null)
  case "$got" in
    "${size}x${size} srgba"*) ;;
    *) fail "icon $size: '$got' at $icon" ;;
  esac
done
svg=$prefix/share/icons/hicolor/scalable/apps/quillmere.svg
grep -q '<svg' "$svg" 2>/dev/null || fail "no scalable icon"

desktop-file-validate "$entry" || fail "desktop-file-validate"
grep -qx 'Exec=quillmere %F' "$entry" || fail "Exec line"
grep -qx 'GenericName=Photo Album Designer' "$entry" || fail "GenericName"
grep -qx 'Categories=Graphics;Photography;' "$entry" || fail "Categories"
grep -qx 'Icon=quillmere' "$entry" || fail "Icon"
mime=$(sed -n 's/^MimeType=//p' "$entry")
for type in image/jpeg image/png image/tiff image/gif image/bmp image/x-canon-cr2 image/wmf image/emf; do
  [[ ";$mime" == *";$type;"* ]] || fail "MimeType lacks $type"
done
# Formats only written, or only recognised, are not offered.
for type in application/pdf application/postscript application/dicom; do
  [[ ";$mime" != *";$type;"* ]] || fail "MimeType offers $type"
done

# Pedantic too: the one remark left is the capital letter of the id, which
# names the desktop entry too (README, "Packaging").
report=$(appstreamcli validate --pedantic --no-net "$metainfo" 2>&1) || fail "appstreamcli validate: $report"
remarks=$(grep -E '^[EWIP]: ' <<<"$report" | awk '{print $3}' | sort -u | tr '\n' ' ')
[ "$remarks" = "cid-contains-uppercase-letter " ] || fail "appstreamcli validate --pedantic remarks: $report"
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" || fail "launchable"
grep -q '<project_license>GPL-3.0-or-later</project_license>' "$metainfo" || fail "project_license"
grep -q '<release version="1.1" ' "$metainfo" || fail "no release 1.1 in the metadata"

# The licence: GPL-3.0-or-later, in the machine-readable copyright file, and
# a changelog whose latest entry is this version.
grep -qx 'License: GPL-3+' "$docs/copyright" 2>/dev/null || fail "no GPL-3+ copyright at share/doc/quillmere"
grep -q '/usr/share/common-licenses/GPL-3' "$docs/copyright" 2>/dev/null || fail "copyright does not name the licence text"
version=$(ASAN_OPTIONS=detect_leaks=0 "$program" --version | sed -n 's/^Quillmere \([0-9.]*\).*/\1/p')
zcat "$docs/changelog.gz" 2>/dev/null | head -1 | grep -q "^quillmere ($version) " ||
  fail "the changelog's latest entry is not version $version"

# --help from a folder that holds a decoy guide and a decoy ../share tree:
# the program finds the one installed with it, never the working directory's.
decoy=$(mktemp -d)
mkdir -p "$decoy/work" "$decoy/share/quillmere"
touch "$decoy/work/quillmere_help.pdf" "$decoy/share/quillmere/quillmere_help.pdf"
help=$(cd "$decoy/work" && ASAN_OPTIONS=detect_leaks=0 "$program" --help)
status=$?
rm -rf "$decoy"
[ $status -eq 0 ] || fail "--help exited $status"
grep -qx "User guide: $guide" <<<"$help" || fail "--help does not name the installed guide: $(tail -1 <<<"$help")"
options=$(grep -o -- '--[a-z]\+' <<<"$help" | sort -u)
[ -n "$options" ] || fail "--help lists no options"
ASAN_OPTIONS=detect_leaks=0 "$program" --version | grep -q '^Quillmere ' || fail "--version"

# The page renders without a troff warning and lists what --help lists.
warnings=$(LC_ALL=C MANWIDTH=80 man --warnings -l "$manual" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "man warns: $warnings"
page=$(LC_ALL=C MANWIDTH=80 man -l "$manual" 2>/dev/null | col -b)
grep -q '^NAME' <<<"$page" || fail "man -l renders no page"
for option in $options; do
  grep -q -- "$option" <<<"$page" || fail "the manual page lacks $option"
done

if [ $failures -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "the installed tree is complete and valid"
