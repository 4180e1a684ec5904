#!/usr/bin/env bash
# Builds the press profile the CMYK conversion uses and stores it compressed
# in src/imageformats/profile/coated-fogra39l.icc.z.
#
# Run once by hand; the build only needs the compressed result. Needs Debian's
# icc-profiles-free (FOGRA39L characterisation data, coated offset press) and
# argyll (colprof), neither of which the build installs.
set -euo pipefail
cd "$(dirname "$0")/.."

data=/usr/share/color/icc/FOGRA39L.ti3
out=src/imageformats/profile/coated-fogra39l.icc.z
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cp "$data" "$work/fogra39l.ti3"
# Medium quality, low-resolution reverse tables: the program only converts
# from CMYK, and a smaller profile loads faster.
colprof -qm -bl -kr -D "Quillmere coated press (FOGRA39L)" \
  -C "Built from the FOGRA39L characterisation data (zlib licence)" "$work/fogra39l"
python3 - "$work/fogra39l.icc" "$out" <<'PY'
import sys, zlib
data = open(sys.argv[1], 'rb').read()
open(sys.argv[2], 'wb').write(len(data).to_bytes(4, 'little') + zlib.compress(data, 9))
print(f"{sys.argv[2]}: {len(data)} bytes, compressed")
PY
