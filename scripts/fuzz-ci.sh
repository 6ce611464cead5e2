#!/bin/bash
# CI's fuzzing: every fuzz target for a minute (or the seconds given).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
exec "$root/fuzz/run.sh" "${1:-60}"
