#!/usr/bin/env bash
# The layer check passes the sources as they are and fails each kind of include running up,
# each injected into a scratch copy of src/.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

bash "$root/scripts/check_layers.sh" "$root/src" >/dev/null

# file to add the line to | the line | what the report must name
cases=(
  'platform/video.cpp|#include "platform/console.h"|runs from video up to console'
  'platform/exits.h|#include "platform/devices.h"|runs from exits up to devices'
  'platform/console.cpp|#include "platform/dos.h"|runs from console up to dos'
  'platform/console.cpp|#include "platform/program_runner.h"|runs from console up to program_runner'
  'platform/dos.cpp|#include "platform/terminal/tty/tty_mode.h"|runs from platform up to platform/terminal'
  'windows/window_text.cpp|#include "util/strings/string_module.h"|runs from windows up to util/strings'
  'util/clock_texts.cpp|#include "app/application.h"|runs from util up to app'
  'platform/video.h|#include "platform/new_module.h"|new_module has no place'
  'platform/new_module.cpp|#include "platform/pc_types.h"|platform/new_module.cpp: no place'
  'platform/terminal/tty/tty_mode.cpp|#include "platform/terminal/input/key_decoder.h"|runs from platform/terminal/tty up to platform/terminal/input'
  'platform/terminal/input/key_decoder.cpp|#include "platform/terminal/drawing/terminal_glyphs.h"|runs from platform/terminal/input up to platform/terminal/drawing'
  'platform/terminal/knowing/terminal_plan.h|#include "platform/terminal/terminal_devices.h"|runs from platform/terminal/knowing up to platform/terminal'
  'platform/terminal/knowing/terminal_facts.cpp|#include "platform/terminal/knowing/terminal_kinds.h"|runs from terminal_facts up to terminal_kinds'
  'platform/terminal/extra/thing.cpp|#include "platform/pc_types.h"|has no place in the rooms of platform/terminal'
  'platform/terminal/input/new_reader.cpp|#include "platform/pc_types.h"|platform/terminal/input/new_reader.cpp: no place'
  'platform/posix/fd_io.cpp|#include "platform/terminal/tty/tty_mode.h"|runs from platform/posix up to platform/terminal'
  'extra/thing.cpp|#include "platform/pc_types.h"|folder extra has no place'
)
failed=0
for c in "${cases[@]}"; do
  IFS='|' read -r file line expected <<<"$c"
  rm -rf "$scratch/src"
  cp -r "$root/src" "$scratch/src"
  mkdir -p "$(dirname "$scratch/src/$file")"
  echo "$line" >>"$scratch/src/$file"
  if report="$(bash "$root/scripts/check_layers.sh" "$scratch/src" 2>&1)"; then
    echo "FAIL: $line in $file passed the check" >&2
    failed=1
  elif ! grep -qF "$expected" <<<"$report"; then
    echo "FAIL: $line in $file: the report does not say \"$expected\":" >&2
    echo "$report" >&2
    failed=1
  fi
done
exit "$failed"
