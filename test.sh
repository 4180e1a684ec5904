#!/usr/bin/env bash
# Installs what is missing, builds everything with the sanitizers on, and runs
# the whole test suite through CTest. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUILL_SANITIZE=ON -DQUILL_WERROR=ON >/dev/null
cmake --build build/test
ctest --test-dir build/test --output-on-failure --timeout 600 -j "$(nproc)"
