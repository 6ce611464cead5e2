#!/bin/bash
# The stub's front-end choice as a run shows it. The bare stub carries no
# archive, so every run finds its header corrupt and says so in its front
# end's own way: the console on standard output, the headless dialog as a
# message box block on standard error.
set -u
stub="$1"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
failures=0

# check UI DISPLAY STATUS STREAM TEXT: "-" leaves a variable unset, STATUS "*"
# takes any status, TEXT starting with "!" must not appear.
check() {
  local ui="$1" display="$2" status="$3" stream="$4" text="$5"
  local -a env=(env -u DISPLAY -u WAYLAND_DISPLAY -u PACKLY_SFX_UI -u PACKLY_SFX_DISPLAY -u PACKLY_SFX_ANSWERS)
  [ "$ui" != - ] && env+=("PACKLY_SFX_UI=$ui")
  [ "$display" != - ] && env+=("PACKLY_SFX_DISPLAY=$display")
  (cd "$scratch" && "${env[@]}" "$stub" >"$scratch/stdout" 2>"$scratch/stderr" </dev/null)
  local got=$?
  local row="ui=$ui display=$display"
  if [ "$status" != "*" ] && [ "$got" != "$status" ]; then
    echo "$row: status $got, expected $status"
    failures=$((failures + 1))
  fi
  if [ "${text:0:1}" = "!" ]; then
    if grep -qF -- "${text:1}" "$scratch/$stream"; then
      echo "$row: $stream holds \"${text:1}\""
      failures=$((failures + 1))
    fi
  elif ! grep -qF -- "$text" "$scratch/$stream"; then
    echo "$row: $stream lacks \"$text\":"
    cat "$scratch/$stream"
    failures=$((failures + 1))
  fi
}

# ui      display   status stream  text
check console headless 1   stdout  "header corrupt"
check console headless 1   stderr  "![MessageBox]"
check window  -        1   stderr  "PACKLY_SFX_UI=window, but no display can be opened"
check window  -        1   stdout  "!header corrupt"
check -       headless "*" stderr  "[MessageBox] Packly Self-Extractor"
check window  headless "*" stderr  "[MessageBox] Packly Self-Extractor"
check -       -        1   stdout  "header corrupt"

[ "$failures" -eq 0 ]
