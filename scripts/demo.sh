#!/bin/bash
# Builds the stub and the builder (not the tests), makes a self-extractor
# from the sample archive and runs it: in a window when a desktop is there,
# at the console otherwise.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target packly-sfx-stub packly-sfx-build
out="$(mktemp -d)"
# The dialog proposes the folder of the settings; the console takes it as
# its argument.
"$build/bin/packly-sfx-build" --message "This is the Packly demo archive." \
  --folder "$out/unzipped" "$root/samples/demo.zip" "$out/demo-setup"
echo "Built $out/demo-setup; running it. Files go to $out/unzipped."
cd "$out"
"$out/demo-setup" "$out/unzipped"
