#!/bin/bash
# CI's fuzzing: every fuzz target for a minute (or the seconds given); the
# table at the end gives each one's executions per second.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# A fixed seed, so that one CI run explores much as the last one did and a
# finding can be replayed; set PACKLY_FUZZ_SEED to explore elsewhere.
export PACKLY_FUZZ_SEED="${PACKLY_FUZZ_SEED:-20261221}"
exec "$root/fuzz/run.sh" "${1:-60}"
