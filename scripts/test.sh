#!/bin/bash
# Installs what is needed, builds, and runs every test; then again under the
# sanitizers, and the fuzz targets. The suite's summary closes the output.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" -DPACKLY_WERROR=ON
cd "$root/build"
ctest --output-on-failure -j"$(nproc)" --timeout 900 | tee "$root/build/ctest.log"
# The same tests built with the sanitizers, then a minute of each fuzz target.
"$root/scripts/sanitize.sh"
"$root/scripts/fuzz-ci.sh" 60
echo
grep -E "tests passed|tests failed" "$root/build/ctest.log" | tail -n 1
