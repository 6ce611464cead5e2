#!/bin/bash
# Builds everything, makes a self-extractor from the sample archive and runs
# it: in a window when a desktop is there, at the console otherwise.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
out="$(mktemp -d)"
# The dialog proposes the folder of the settings; the console takes it as
# its argument.
"$root/build/bin/packly-sfx-build" --message "This is the Packly demo archive." \
  --folder "$out/unzipped" "$root/samples/demo.zip" "$out/demo-setup"
echo "Built $out/demo-setup; running it. Files go to $out/unzipped."
cd "$out"
"$out/demo-setup" "$out/unzipped"
