#!/usr/bin/env bash
# How large a PDF of photograph pages comes out: three A4 collage pages
# (2100 × 2970, three photographs each on white) are made with ImageMagick
# from the photographs of bench/support/comparison.sh, saved as JPEG of
# quality 80 for reference, and put into one document by `quillmere --album`,
# which stores the pages as JPEG of quality 90, as the window's PDF dialog
# does at first. Prints each page's JPEG size and the document's size.
#
#   bench/collage_pdf_size.sh
#
# CONVERT names ImageMagick's convert (default: on the PATH).
set -euo pipefail
cd "$(dirname "$0")/.."
convert="${CONVERT:-convert}"

./scripts/install-deps.sh
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DQUILL_BUILD_TESTS=OFF -DQUILL_BUILD_FUZZ=OFF >/dev/null
cmake --build build/bench -j2 --target quillmere >/dev/null
program="$PWD/build/bench/src/app/quillmere"

source bench/support/comparison.sh
fetch_photographs
names=("${photo_names[@]}")

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
pages=()
for i in 1 2 3; do
  a=${names[$((i - 1))]} b=${names[$i]} c=${names[$((i + 1))]}
  "$convert" -size 2100x2970 xc:white \
    \( "$photos/$a.jpg" -resize '1500x938!' \) -geometry +300+150 -composite \
    \( "$photos/$b.jpg" -resize '1100x688!' \) -geometry +150+1250 -composite \
    \( "$photos/$c.jpg" -resize '900x563!' \) -geometry +1050+2200 -composite \
    -type TrueColor "collage$i.png"
  "$convert" "collage$i.png" -quality 80 "collage$i.jpg"
  pages+=("collage$i.png")
done
"$program" --album collage.pdf "${pages[@]}" >/dev/null

echo "Three A4 collage pages:"
for i in 1 2 3; do
  printf "  page %d as JPEG of quality 80: %7d bytes\n" "$i" "$(stat -c %s "collage$i.jpg")"
done
printf "  the PDF document, pages as JPEG of quality 90: %d bytes (%.2f MB)\n" \
  "$(stat -c %s collage.pdf)" "$(awk -v b="$(stat -c %s collage.pdf)" 'BEGIN { print b / 1e6 }')"
