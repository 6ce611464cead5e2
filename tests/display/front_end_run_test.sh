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

# check UI DISPLAY DESKTOP STATUS STREAM TEXT: UI and DISPLAY are the
# PACKLY_SFX_ variables, DESKTOP the X and Wayland displays named ("x:N",
# "both:N"); "-" leaves a variable unset, STATUS "*" takes any status, TEXT
# starting with "!" must not appear, TEXT "" means the stream stays empty.
check() {
  local ui="$1" display="$2" desktop="$3" status="$4" stream="$5" text="$6"
  local -a env=(env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR -u PACKLY_SFX_UI -u PACKLY_SFX_DISPLAY
                -u PACKLY_SFX_ANSWERS -u SDL_VIDEODRIVER)
  [ "$ui" != - ] && env+=("PACKLY_SFX_UI=$ui")
  [ "$display" != - ] && env+=("PACKLY_SFX_DISPLAY=$display")
  case "$desktop" in
    x:*) env+=("DISPLAY=${desktop#x}") ;;
    both:*) env+=("DISPLAY=${desktop#both}" "WAYLAND_DISPLAY=wayland-9") ;;
  esac
  (cd "$scratch" && "${env[@]}" "$stub" >"$scratch/stdout" 2>"$scratch/stderr" </dev/null)
  local got=$?
  local row="ui=$ui display=$display desktop=$desktop"
  if [ "$status" != "*" ] && [ "$got" != "$status" ]; then
    echo "$row: status $got, expected $status"
    failures=$((failures + 1))
  fi
  if [ -z "$text" ]; then
    if [ -s "$scratch/$stream" ]; then
      echo "$row: $stream is not empty:"
      cat "$scratch/$stream"
      failures=$((failures + 1))
    fi
  elif [ "${text:0:1}" = "!" ]; then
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

# ui      display  desktop    status stream  text
check console headless -         1   stdout  "header corrupt"
check console headless -         1   stderr  "![MessageBox]"
check window  -        -         1   stderr  "PACKLY_SFX_UI=window, but no display can be opened"
check window  -        -         1   stdout  "!header corrupt"
check -       headless -         "*" stderr  "[MessageBox] Packly Self-Extractor"
check window  headless -         "*" stderr  "[MessageBox] Packly Self-Extractor"
check -       -        -         1   stdout  "header corrupt"
# A desktop named but not there: the console runs, and no line of the host's
# libraries comes before its own.
check -       -        x::251    1   stdout  "header corrupt"
check -       -        x::251    1   stderr  ""
check -       -        both::251 1   stderr  ""

[ "$failures" -eq 0 ]
