#!/bin/bash
# Installs what is needed, builds, and runs every test; then again under the
# sanitizers, and the fuzz targets.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" -DPACKLY_WERROR=ON
cd "$root/build"
ctest --output-on-failure -j"$(nproc)" --timeout 900
# The same tests built with the sanitizers, then a minute of each fuzz target.
"$root/scripts/sanitize.sh"
"$root/scripts/fuzz-ci.sh" 60
