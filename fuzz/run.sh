#!/bin/bash
# Builds the fuzz targets with clang into build-fuzz/ (or $FUZZ_BUILD_DIR),
# makes their seed corpora from real archives, and runs each target for the
# given number of seconds (default 60), several at a time when there are the
# cores for it. Ends with status 1 when a target found something; what it
# found is kept in build-fuzz/findings/<target>/.
set -euo pipefail
seconds="${1:-60}"
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${FUZZ_BUILD_DIR:-$root/build-fuzz}"
targets=(console_run_fuzzer inflate_fuzzer container_blocks_fuzzer command_line_fuzzer dialog_template_fuzzer
  zip_layout_fuzzer)

CC=clang CXX=clang++ cmake -S "$root/fuzz" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}" >/dev/null
python3 "$root/fuzz/make_seeds.py" "$build/corpus"

# The console target takes its stub prefix from the real stub when there is one.
if [ -z "${PACKLY_FUZZ_STUB:-}" ] && [ -x "$root/build/bin/packly-sfx-stub" ]; then
  export PACKLY_FUZZ_STUB="$root/build/bin/packly-sfx-stub"
fi

# The targets' scratch folders, removed with whatever a crash left in them.
export PACKLY_FUZZ_TMP="$build/scratch"
rm -rf "$PACKLY_FUZZ_TMP"
mkdir -p "$PACKLY_FUZZ_TMP"
trap 'rm -rf "$PACKLY_FUZZ_TMP"' EXIT

# The console run keeps what a real run leaves to the end of the process
# (the decoded message table), so leak checking is off for that target only.
leaks_for() { [ "$1" = console_run_fuzzer ] && echo 0 || echo 1; }

# -timeout makes an input that runs for more than 25 seconds a finding: a walk
# sent round by its own size fields hangs instead of crashing.
run_one() {
  local target="$1"
  local work="$build/work/$target" findings="$build/findings/$target"
  mkdir -p "$work" "$findings"
  (cd "$findings" && ASAN_OPTIONS="detect_leaks=$(leaks_for "$target"):allocator_may_return_null=1" \
    UBSAN_OPTIONS=print_stacktrace=1 \
    "$build/bin/$target" -max_total_time="$seconds" ${PACKLY_FUZZ_SEED:+-seed=$PACKLY_FUZZ_SEED} -timeout=25 -rss_limit_mb=4096 -print_final_stats=1 \
      "$work" "$build/corpus/$target" >"$build/$target.log" 2>&1) && echo 0 >"$build/$target.status" \
    || echo 1 >"$build/$target.status"
}

cores="$(nproc)"
parallel=$(( cores >= 10 ? ${#targets[@]} : (cores / 2 > 0 ? cores / 2 : 1) ))
running=0
for target in "${targets[@]}"; do
  run_one "$target" &
  running=$((running + 1))
  if [ "$running" -ge "$parallel" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait

failed=0
printf '%-26s %12s %8s  %s\n' target executions exec/s result
for target in "${targets[@]}"; do
  log="$build/$target.log"
  runs="$(grep -a 'stat::number_of_executed_units' "$log" | awk '{print $2}' | tail -1)"
  rate="$(grep -a 'stat::average_exec_per_sec' "$log" | awk '{print $2}' | tail -1)"
  if [ "$(cat "$build/$target.status")" = 0 ]; then
    result="no findings"
  else
    result="FINDING, see $log and $build/findings/$target/"
    failed=1
  fi
  printf '%-26s %12s %8s  %s\n' "$target" "${runs:-?}" "${rate:-?}" "$result"
done
exit "$failed"
