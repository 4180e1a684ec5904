#!/usr/bin/env bash
# Installs what is missing, builds Quillmere (Release) in build/pkg and packs
# it as a Debian package there: build/pkg/quillmere_<version>_<arch>.deb.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh
cmake -S . -B build/pkg -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DQUILL_BUILD_TESTS=OFF -DQUILL_BUILD_BENCH=OFF -DQUILL_BUILD_FUZZ=OFF >/dev/null
cmake --build build/pkg
cd build/pkg
rm -f quillmere_*.deb
cpack -G DEB
