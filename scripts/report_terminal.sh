#!/usr/bin/env bash
# Asks the terminal it runs in what Quorrand asks at start, and prints what it answered as one
# row of a table, for a bug report about a terminal:
#
#   | terminal (TERM) | DA1 | DA2 | XTVERSION | DECRQM 1036/1049/2004/2026/25 | DECRQSS | OSC 12 | OSC 4;3 | DA1 round trip |
#
# Each question is sent alone with DA1 (CSI c) after it, which every terminal answers: what
# comes before DA1's answer is the answer to the question, "none" if nothing does. The terminal
# is in raw mode meanwhile and each wait is bounded (2 s). The questions are asked on the
# alternate screen, each from its top left corner; a question that moves the cursor there was
# printed rather than understood (some terminals print parts of what they do not know), and the
# row says so. Change the first cell to the terminal's name and version.
#
#   bash scripts/report_terminal.sh          print the row
#   bash scripts/report_terminal.sh FILE     print it, and append it to FILE too
set -euo pipefail
file="${1:-}"

if [ ! -t 0 ] || [ ! -t 1 ]; then
  echo "report_terminal.sh: run it in the terminal to report, not through a pipe" >&2
  exit 1
fi

saved="$(stty -g)"
restore() {
  printf '\033[?1049l'
  stty "$saved"
}
trap restore EXIT
trap 'exit 130' INT TERM HUP
stty raw -echo
printf '\033[?1049h'

# Reads the terminal until DA1's answer (ESC [ ? ... c) has come or 2 s have passed; sets
# `answer` to what came before it and `da1` to DA1's answer itself.
answer=""
da1=""
read_until_da1() {
  local got="" char deadline=$((${EPOCHREALTIME/./} + 2000000))
  answer=""
  da1=""
  while [ "${EPOCHREALTIME/./}" -lt "$deadline" ]; do
    IFS= read -r -s -N 1 -t 0.2 char || continue
    got+="$char"
    if [[ "$got" =~ ^(.*)($'\033'\[\?[0-9\;]*c)$ ]]; then
      answer="${BASH_REMATCH[1]}"
      da1="${BASH_REMATCH[2]}"
      return 0
    fi
  done
  answer="$got"
  return 1
}

# `1` C-escaped as the table writes bytes: \x1b for Esc, \x07 for BEL, \x7c for |, \\ for \.
escaped() {
  local text="$1" out="" char code i
  for ((i = 0; i < ${#text}; i++)); do
    char="${text:i:1}"
    printf -v code '%d' "'$char"
    # shellcheck disable=SC1003  # a backslash, quoted
    if [ "$char" = '\' ]; then
      out+='\\'
    elif [ "$char" = '|' ]; then
      out+='\x7c'
    elif [ "$code" -lt 32 ] || [ "$code" -eq 127 ]; then
      printf -v char '\\x%02x' "$code"
      out+="$char"
    else
      out+="$char"
    fi
  done
  printf '%s' "$out"
}

# Asks `1` (with DA1 after it) from the top left corner of a clear screen, followed by a cursor
# position report; sets `reply` to the answer, C-escaped in backquotes or "none", and `printed`
# to "yes" where the cursor had moved.
reply=""
printed=""
ask() {
  printf '\033[H\033[2J%b\033[6n\033[c' "$1"
  read_until_da1 || true
  printed=""
  local text="$answer"
  if [[ "$text" =~ ^(.*)$'\033'\[([0-9]+)\;([0-9]+)R(.*)$ ]]; then
    text="${BASH_REMATCH[1]}${BASH_REMATCH[4]}"
    if [ "${BASH_REMATCH[2]}" != 1 ] || [ "${BASH_REMATCH[3]}" != 1 ]; then printed=yes; fi
  fi
  if [ -z "$da1" ]; then
    reply="no DA1 answer in 2 s"
  elif [ -z "$text" ]; then
    reply="none"
  else
    reply="\`$(escaped "$text")\`"
  fi
  if [ -n "$printed" ]; then reply+=" (prints)"; fi
}

ask ''
da1_cell="$reply"
if [ -n "$da1" ]; then da1_cell="\`$(escaped "$da1")\`"; fi
ask '\033[>c'
da2_cell="$reply"
ask '\033[>0q'
xtversion_cell="$reply"

# DECRQM: the state (Ps) of each mode; "none" where no mode is reported at all.
modes=""
extra=""
any_mode=""
any_printed=""
for mode in 1036 1049 2004 2026 25 1 7 12; do
  ask "\\033[?${mode}\$p"
  [ -n "$printed" ] && any_printed=yes
  state="-"
  if [[ "$answer" =~ $'\033'\[\?${mode}\;([0-9]+)\$y ]]; then
    state="${BASH_REMATCH[1]}"
    any_mode=yes
    # The alternate screen is on because this script turned it on: the user had it off.
    if [ "$mode" = 1049 ] && [ "$state" = 1 ]; then state=2; fi
  fi
  case "$mode" in
    1 | 7 | 12) extra+="${extra:+, }$mode: $state" ;;
    *) modes+="${modes:+/}$state" ;;
  esac
done
if [ -n "$any_mode" ]; then
  decrqm_cell="$modes ($extra)"
else
  decrqm_cell="none"
fi
[ -n "$any_printed" ] && decrqm_cell+=" (prints)"

# shellcheck disable=SC1003,SC2016  # the bytes as printf's %b takes them
ask '\033P$q q\033\\'
decrqss_cell="$reply"
ask '\033]12;?\007'
osc12_cell="$reply"
ask '\033]4;3;?\007'
osc4_cell="$reply"

# DA1's round trip: the fastest of four.
best=""
for _ in 1 2 3 4; do
  start="${EPOCHREALTIME/./}"
  printf '\033[c'
  read_until_da1 || true
  took=$((${EPOCHREALTIME/./} - start))
  if [ -z "$best" ] || [ "$took" -lt "$best" ]; then best="$took"; fi
done
round_trip="$((best / 1000)).$(printf '%02d' $((best % 1000 / 10))) ms"

hints="${TERM:-no TERM}"
for name in COLORTERM VTE_VERSION KONSOLE_VERSION KITTY_WINDOW_ID ALACRITTY_WINDOW_ID MLTERM \
  TERMINOLOGY TERM_PROGRAM TERM_PROGRAM_VERSION XTERM_VERSION WEZTERM_EXECUTABLE TMUX STY; do
  if [ -n "${!name:-}" ]; then
    case "$name" in
      KITTY_WINDOW_ID | ALACRITTY_WINDOW_ID | TMUX | STY | WEZTERM_EXECUTABLE) hints+=", $name" ;;
      *) hints+=", $name=${!name}" ;;
    esac
  fi
done

restore
trap - EXIT
printf -v row '| terminal and version (%s) | %s | %s | %s | %s | %s | %s | %s | %s |' \
  "$hints" "$da1_cell" "$da2_cell" "$xtversion_cell" "$decrqm_cell" "$decrqss_cell" \
  "$osc12_cell" "$osc4_cell" "$round_trip"
printf '%s\n' "$row"
if [ -n "$file" ]; then printf '%s\n' "$row" >>"$file"; fi
