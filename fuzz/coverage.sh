#!/bin/bash
# What the fuzz targets' corpora reach: builds the targets again with
# clang's source coverage into build-fuzz-cov/ (UndefinedBehaviorSanitizer
# only, so that a replay is quick), runs each target once over its corpus
# (build-fuzz/work/<target> and its seeds) and prints, for the functions of
# the files below, each one's lines covered of its lines. The whole report is
# left in build-fuzz-cov/report.txt, the merged profile beside it.
#
# FUZZ_BUILD_DIR names the fuzz build whose corpora are replayed; the files
# reported are the arguments, else the list below.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${FUZZ_BUILD_DIR:-$root/build-fuzz}"
cov="$root/build-fuzz-cov"
targets=(console_run_fuzzer dialog_unzip_fuzzer unzip_names_fuzzer builder_stub_fuzzer inflate_fuzzer
  container_blocks_fuzzer command_line_fuzzer terminal_text_fuzzer dialog_template_fuzzer zip_layout_fuzzer)
# The dialog's unzip, the folder and name code (directory entries and links
# too), UTC times and modes, the terminal output, and the walk to the end
# record through the central directory.
files=(win/unzip_command.cpp win/member_questions.cpp engine/target.cpp engine/folder_entries.cpp engine/links.cpp
  engine/walker.cpp engine/member.cpp engine/extra_fields.cpp platform/dos/dos_time.cpp platform/dos/dos_modes.cpp
  platform/base/unzip_target.cpp platform/base/unzip_folder.cpp platform/base/program_paths.cpp
  platform/base/name_book.cpp platform/base/host_names.cpp platform/base/terminal_text.cpp dos/console_output.cpp)
[ "$#" -gt 0 ] && files=("$@")

flags="-fprofile-instr-generate -fcoverage-mapping"
CC=clang CXX=clang++ cmake -S "$root/fuzz" -B "$cov" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPACKLY_FUZZ_SANITIZERS=undefined -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS=-fprofile-instr-generate >/dev/null
jobs="$(nproc)"
cmake --build "$cov" -j"$(( jobs > 6 ? 6 : jobs ))" --target "${targets[@]}" >/dev/null

if [ -z "${PACKLY_FUZZ_STUB:-}" ] && [ -x "$root/build/bin/packly-sfx-stub" ]; then
  export PACKLY_FUZZ_STUB="$root/build/bin/packly-sfx-stub"
fi
scratch_base=/dev/shm
[ -w "$scratch_base" ] || scratch_base="$cov"
export PACKLY_FUZZ_TMP="$scratch_base/packly-fuzz-cov-$$"
rm -rf "$PACKLY_FUZZ_TMP" "$cov/profiles"
mkdir -p "$PACKLY_FUZZ_TMP" "$cov/profiles"
trap 'rm -rf "$PACKLY_FUZZ_TMP"' EXIT

# Each input is run once, named as a file (a folder would be a corpus that
# the run may add to); a corpus holds no input that ends the process, so each
# run's profile is written at its end.
objects=()
for target in "${targets[@]}"; do
  [ -x "$cov/bin/$target" ] || continue
  # The first binary is named alone, the others as -object.
  [ "${#objects[@]}" -eq 0 ] && objects=("$cov/bin/$target") || objects+=(-object "$cov/bin/$target")
  (cd "$PACKLY_FUZZ_TMP" && find "$build/work/$target" "$build/corpus/$target" -type f -print0 2>/dev/null |
    LLVM_PROFILE_FILE="$cov/profiles/$target-%p.profraw" xargs -0 -r -n 2000 "$cov/bin/$target" -detect_leaks=0 \
      >"$cov/$target.replay.log" 2>&1) || echo "$target: a replay ended early, see $cov/$target.replay.log" >&2
done
llvm-profdata merge -sparse -o "$cov/fuzz.profdata" "$cov"/profiles/*.profraw

absolute=()
for file in "${files[@]}"; do absolute+=("$root/$file"); done
llvm-cov report -instr-profile="$cov/fuzz.profdata" "${objects[@]}" -show-functions "${absolute[@]}" >"$cov/report.txt"

# "Name Regions Miss Cover Lines Miss Cover ..." per function, under a line
# "File '<path>':".
printf '%-44s %-36s %s\n' file function lines
awk -v root="$root/" '
  /^File / { file = $2; gsub(/[\x27:]/, "", file); sub(root, "", file); next }
  file != "" && NF >= 7 && $1 != "Name" && $1 != "TOTAL" && $2 ~ /^[0-9]+$/ {
    name = $1; sub(/^[^:]*\.cpp:/, "", name)
    print file, name, $5 - $6 "/" $5
  }
  /^TOTAL/ && file != "" { print file, "TOTAL", $5 - $6 "/" $5; file = "" }' "$cov/report.txt" |
  while read -r file name lines; do
    printf '%-44s %-36s %s\n' "$file" "$(echo "$name" | c++filt | sed 's/(anonymous namespace):://g; s/(.*//')" "$lines"
  done
