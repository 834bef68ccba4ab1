#!/usr/bin/env bash
# Takes the README's pictures of the real program: each shot starts Quorrand in a fresh xterm
# (DejaVu Sans Mono, Alt sent as an Esc prefix) on a virtual X server, types the keys a person
# would and saves the xterm window as a PNG in doc/screenshots/:
#   found.png   the menu after a search, with the found window
#   poem.png    the poem, after Alt+P in the name field of the file-name form
#   error.png   the run-time error report of a search where no file can be made
# Installs what it needs like the other scripts. Run it again after the screens changed.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=setup.sh
source "$root/scripts/setup.sh"
quorrand_need_packages_for screenshots

binary="$(quorrand_build_release "$root" --target quorrand)"
out="$root/doc/screenshots"
mkdir -p "$out"

scratch="$(mktemp -d /tmp/quorrand-shots.XXXXXX)"
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT

# The program runs from a copy that any user may start: as root, the error shot runs it as
# user nobody, who may not be able to enter the build folder.
chmod 755 "$scratch"
install -m 755 "$binary" "$scratch/quorrand"

# A virtual screen; Xvfb picks a free display number and tells it.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$scratch/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$scratch/display" ] && break
  sleep 0.1
done
export DISPLAY=":$(cat "$scratch/display")"

# Waits until the terminal's log holds `word` (the program has drawn it), then lets xterm
# paint; fails after 20 seconds.
wait_for() {
  local log="$1" word="$2"
  for _ in $(seq 200); do
    if grep -q -a -- "$word" "$log" 2>/dev/null; then
      sleep 0.7
      return 0
    fi
    sleep 0.1
  done
  echo "the program never showed \"$word\"" >&2
  return 1
}

# shot NAME DIRECTORY COMMAND... : starts COMMAND in an 80x25 xterm in DIRECTORY, which logs
# what the program writes; sets `window` and `log` for the keys and the capture that follow.
shot() {
  local name="$1" dir="$2"
  shift 2
  log="$scratch/$name.log"
  : >"$log"
  (cd "$dir" && LC_ALL=C.UTF-8 xterm -u8 -geometry 80x25 -fa 'DejaVu Sans Mono' -fs 12 \
    -bg black -fg lightgrey -tn xterm-256color -title "quorrand-$name" \
    -xrm 'XTerm*metaSendsEscape: true' -xrm 'XTerm*showBlinkAsBold: true' \
    -l -lf "$log" -e "$@" >/dev/null 2>&1 &)
  window="$(xdotool search --sync --name "^quorrand-$name\$" | head -1)"
  xdotool windowfocus --sync "$window"
}

keys() {
  for key in "$@"; do
    xdotool key --delay 80 "$key"
    sleep 0.25
  done
}

capture() {
  import -window "$window" "$out/$1.png"
  # Closing the window hangs the program up, and it ends.
  xdotool windowclose "$window" 2>/dev/null || true
  echo "wrote doc/screenshots/$1.png"
}

# The two about pages, then the menu.
pass_about_pages() {
  wait_for "$log" "Copyright"
  keys space
  wait_for "$log" "Concept"
  keys space
  wait_for "$log" "NONE"
}

# The file-name form with README.TXT, then a search.
search_for_readme() {
  keys f
  wait_for "$log" "Extension"
  keys r e a d m e Return t x t Return
  wait_for "$log" "README.TXT"
  keys s
}

home="$scratch/home"
mkdir -p "$home"

shot found "$home" "$scratch/quorrand"
pass_about_pages
search_for_readme
wait_for "$log" "FOUND"
capture found

shot poem "$home" "$scratch/quorrand"
pass_about_pages
keys f
wait_for "$log" "Extension"
keys alt+p
wait_for "$log" "Poetry"
capture poem

# A directory where the work file cannot be made: without write permission for the user, and
# root, who may write anywhere, runs the program as user nobody.
readonly_dir="$scratch/read-only"
mkdir "$readonly_dir"
chmod 555 "$readonly_dir"
as_user=()
[ "$(id -u)" -eq 0 ] && as_user=(runuser -u nobody --)
shot error "$readonly_dir" "${as_user[@]}" "$scratch/quorrand"
pass_about_pages
search_for_readme
wait_for "$log" "Run-Time Error"
wait_for "$log" "Continue"
capture error
chmod 755 "$readonly_dir"
