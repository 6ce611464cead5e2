#!/bin/bash
# Builds the fuzz targets with clang into build-fuzz/ (or $FUZZ_BUILD_DIR),
# makes their seed corpora from real archives, and runs each target for the
# given number of seconds (default 60), several at a time when there are the
# cores for it, each on one core. Prints each target's executions, rate and
# peak memory, writes them to build-fuzz/results.txt ("target ok|finding
# executions exec/s peak-MB"), and ends with status 1 when a target found
# something; what it found is kept in build-fuzz/findings/<target>/.
#
# PACKLY_FUZZ_SKIP names targets (blank-separated) that are built but not run.
# A long run to leave going: fuzz/run.sh 3600. The corpora grow in
# build-fuzz/work/<target>/ and are taken up again by the next run.
set -euo pipefail
seconds="${1:-60}"
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${FUZZ_BUILD_DIR:-$root/build-fuzz}"
targets=(console_run_fuzzer dialog_unzip_fuzzer unzip_names_fuzzer builder_stub_fuzzer inflate_fuzzer
  container_blocks_fuzzer command_line_fuzzer terminal_text_fuzzer dialog_template_fuzzer zip_layout_fuzzer)

CC=clang CXX=clang++ cmake -S "$root/fuzz" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
jobs="$(nproc)"
cmake --build "$build" -j"$(( jobs > 8 ? 8 : jobs ))" --target "${targets[@]}" >/dev/null
python3 "$root/fuzz/make_seeds.py" "$build/corpus"

# The console targets take their stub prefix from the real stub when there is one.
if [ -z "${PACKLY_FUZZ_STUB:-}" ] && [ -x "$root/build/bin/packly-sfx-stub" ]; then
  export PACKLY_FUZZ_STUB="$root/build/bin/packly-sfx-stub"
fi

# The targets' scratch folders, on tmpfs when there is one, removed with
# whatever a crash left in them.
scratch_base=/dev/shm
[ -w "$scratch_base" ] || scratch_base="$build"
export PACKLY_FUZZ_TMP="$scratch_base/packly-fuzz-$$"
rm -rf "$PACKLY_FUZZ_TMP"
mkdir -p "$PACKLY_FUZZ_TMP"
trap 'rm -rf "$PACKLY_FUZZ_TMP"' EXIT

# The console run keeps what a real run leaves to the end of the process
# (the decoded message table), so leak checking is off for the targets that
# run the console program or the dialog: in ASan, and in libFuzzer, which
# would otherwise run every input again that leaves more blocks than it
# frees, to look for a leak it cannot report.
leaks_for() {
  case "$1" in
    console_run_fuzzer | builder_stub_fuzzer | dialog_unzip_fuzzer | unzip_names_fuzzer) echo 0 ;;
    *) echo 1 ;;
  esac
}

# Inputs no longer than a few members or a block need; archives get the
# dictionary of ZIP and header-record signatures.
options_for() {
  case "$1" in
    console_run_fuzzer | builder_stub_fuzzer | dialog_unzip_fuzzer) echo "-max_len=8192 -dict=$root/fuzz/zip.dict" ;;
    unzip_names_fuzzer) echo "-max_len=2048 -dict=$root/fuzz/names.dict" ;;
    zip_layout_fuzzer) echo "-max_len=4096 -dict=$root/fuzz/zip.dict" ;;
    inflate_fuzzer) echo "-max_len=16384" ;;
    *) echo "" ;;
  esac
}

skipped() { [[ " ${PACKLY_FUZZ_SKIP:-} " == *" $1 "* ]]; }

# -timeout makes an input that runs for more than 25 seconds a finding: a walk
# sent round by its own size fields hangs instead of crashing. A small
# quarantine keeps each target's memory well under 300 MB; allocations are
# not traced back (malloc_context_size=0), which costs every input a stack
# walk per allocation: a finding is run again for its stacks (README). What a
# target finds is written to its findings folder by that folder's path, as
# the console targets run in folders of their own.
run_one() {
  local target="$1"
  local work="$build/work/$target" findings="$build/findings/$target"
  local leaks
  leaks="$(leaks_for "$target")"
  mkdir -p "$work" "$findings"
  # shellcheck disable=SC2046
  (cd "$findings" && ASAN_OPTIONS="detect_leaks=$leaks:allocator_may_return_null=1:quarantine_size_mb=16:malloc_context_size=0" \
    UBSAN_OPTIONS=print_stacktrace=1 \
    "$build/bin/$target" -max_total_time="$seconds" ${PACKLY_FUZZ_SEED:+-seed=$PACKLY_FUZZ_SEED} -timeout=25 \
      -rss_limit_mb=1024 -detect_leaks="$leaks" -artifact_prefix="$findings/" -print_final_stats=1 \
      $(options_for "$target") "$work" "$build/corpus/$target" >"$build/$target.log" 2>&1) \
    && echo 0 >"$build/$target.status" || echo 1 >"$build/$target.status"
}

# One core each, all at once when there are the cores for it, one core left
# to the rest; PACKLY_FUZZ_JOBS runs fewer at once (a long run beside other
# work).
cores="$(nproc)"
parallel=$(( cores > ${#targets[@]} ? ${#targets[@]} : (cores > 1 ? cores - 1 : 1) ))
parallel="${PACKLY_FUZZ_JOBS:-$parallel}"
running=0
for target in "${targets[@]}"; do
  skipped "$target" && continue
  run_one "$target" &
  running=$((running + 1))
  if [ "$running" -ge "$parallel" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait

failed=0
: >"$build/results.txt"
printf '%-24s %12s %8s %8s  %s\n' target executions exec/s peak-MB result
for target in "${targets[@]}"; do
  if skipped "$target"; then
    printf '%-24s %12s %8s %8s  %s\n' "$target" - - - "not run (PACKLY_FUZZ_SKIP)"
    continue
  fi
  log="$build/$target.log"
  runs="$(grep -a 'stat::number_of_executed_units' "$log" | awk '{print $2}' | tail -1)"
  rate="$(grep -a 'stat::average_exec_per_sec' "$log" | awk '{print $2}' | tail -1)"
  rss="$(grep -a 'stat::peak_rss_mb' "$log" | awk '{print $2}' | tail -1)"
  if [ "$(cat "$build/$target.status")" = 0 ]; then
    result="no findings"
    status=ok
  else
    result="FINDING, see $log and $build/findings/$target/"
    status=finding
    failed=1
  fi
  echo "$target $status ${runs:-0} ${rate:-0} ${rss:-0}" >>"$build/results.txt"
  printf '%-24s %12s %8s %8s  %s\n' "$target" "${runs:-?}" "${rate:-?}" "${rss:-?}" "$result"
done
exit "$failed"
