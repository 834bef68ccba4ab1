#!/usr/bin/env bash
# Takes the README's pictures of the real program: each shot starts Quorrand in a fresh xterm
# (DejaVu Sans Mono, Alt sent as an Esc prefix) on a virtual X server, types the keys a person
# would and saves the xterm window as a PNG in doc/screenshots/:
#   found.png   the menu after a search, with the found window
#   poem.png    the poem, after Alt+P in the name field of the file-name form
#   error.png   the run-time error report of a search where no file can be made
#   session.gif a whole session as it moves: the about pages, the form, a search with its plea,
#               the found window blinking and the farewell (frames taken all through it)
# With --terminals it takes instead the found window in each terminal the README's table shows
# (terminal-NAME.png: xterm, urxvt, st, xfce4-terminal, lxterminal, kitty, Konsole, alacritty,
# mlterm, qterminal, tmux and screen inside xterm, and foot in a headless Wayland compositor),
# each started as it comes, the program's output through script(1) as its log.
# Installs what it needs like the other scripts. Run it again after the screens changed.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=setup.sh
source "$root/scripts/setup.sh"
terminals=
case "${1:-}" in
  "") ;;
  --terminals)
    terminals=yes
    shift
    ;;
  *) echo "usage: $0 [--terminals [NAME...]]" >&2; exit 2 ;;
esac
only=("$@")  # with --terminals: these terminals alone
if [ -n "$terminals" ]; then
  quorrand_need_packages_for terminal-shots
else
  quorrand_need_packages_for screenshots
fi

binary="$(quorrand_build_release "$root" --target quorrand)"
out="$root/doc/screenshots"
mkdir -p "$out"

scratch="$(mktemp -d /tmp/quorrand-shots.XXXXXX)"
# The program runs from a copy that any user may start (as root, the error shot runs it as user
# nobody, who may not be able to enter the build folder), at a fixed path, since the error
# report shows it: each run takes the same picture. The folder is made afresh; one in the way
# that is not a folder of this user's own is left alone, and the script stops.
program_dir=/tmp/quorrand
made_program_dir=
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$scratch"
  [ -z "$made_program_dir" ] || rm -rf "$program_dir"
}
trap cleanup EXIT
if [ -e "$program_dir" ] || [ -L "$program_dir" ]; then
  if [ -L "$program_dir" ] || [ ! -d "$program_dir" ] || [ ! -O "$program_dir" ]; then
    echo "$program_dir is in the way (not a folder of this user's own): remove it first" >&2
    exit 1
  fi
  rm -rf "$program_dir"
fi
mkdir -m 755 "$program_dir"
made_program_dir=yes
program="$program_dir/quorrand"
install -m 755 "$binary" "$program"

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

# How xterm shows text that blinks: in a still picture as bold, so that it shows at all; in
# the moving one it blinks. The moving one also keeps its window after the program ended, for
# the farewell.
still_xterm=(-xrm 'XTerm*showBlinkAsBold: true')
moving_xterm=(-hold)
xterm_options=("${still_xterm[@]}")

# shot NAME DIRECTORY COMMAND... : starts COMMAND in an 80x25 xterm in DIRECTORY, which logs
# what the program writes; sets `window` and `log` for the keys and the capture that follow.
shot() {
  local name="$1" dir="$2"
  shift 2
  log="$scratch/$name.log"
  : >"$log"
  (cd "$dir" && LC_ALL=C.UTF-8 xterm -u8 -geometry 80x25 -fa 'DejaVu Sans Mono' -fs 12 \
    -bg black -fg lightgrey -tn xterm-256color -title "quorrand-$name" \
    -xrm 'XTerm*metaSendsEscape: true' "${xterm_options[@]}" \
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

# record_start / record_stop: takes the window again and again, as fast as it can be taken,
# with the time of each frame, until stopped; record_stop then makes session.gif from the
# frames, each shown for as long as the screen stayed as it was.
frames="$scratch/frames"
recorder_pid=
record_start() {
  mkdir -p "$frames"
  : >"$frames/times"
  : >"$frames/recording"
  (
    n=0
    while [ -e "$frames/recording" ]; do
      name="$(printf %05d "$n")"
      import -window "$window" "$frames/$name.miff" 2>/dev/null || break
      echo "$name $(date +%s%3N)" >>"$frames/times"
      n=$((n + 1))
    done
  ) &
  recorder_pid=$!
}

record_stop() {
  local args=() previous="" name time sum start="" last="" last_time="" hold
  rm "$frames/recording"
  wait "$recorder_pid" || true
  # One frame for each look of the screen: a frame like the one before only lengthens it.
  while read -r name time; do
    [ -n "$start" ] || start="$time"
    sum="$(identify -format '%#' "$frames/$name.miff")"
    [ "$sum" = "$previous" ] && continue
    if [ -n "$last" ]; then
      args+=(-delay "$(((time - last_time + 5) / 10))" "$frames/$last.miff")
    fi
    previous="$sum"
    last="$name"
    last_time="$time"
  done <"$frames/times"
  hold=300  # the last screen stays three seconds before the picture starts again
  args+=(-delay "$hold" "$frames/$last.miff")
  # One palette for all frames, so that a colour does not change from frame to frame; then
  # each frame keeps only what changed.
  convert "${args[@]}" +dither -colors 64 +map -layers Optimize -loop 0 "$scratch/session.gif"
  gifsicle -O3 --no-comments --no-names "$scratch/session.gif" -o "$out/session.gif"
  # How long it plays, the last screen's hold included (the delays are in hundredths).
  local plays
  plays="$(identify -format '%T\n' "$out/session.gif" | awk '{ t += $1 } END { printf "%.1f", t / 100 }')"
  echo "wrote doc/screenshots/session.gif ($((($(stat -c %s "$out/session.gif") + 512) / 1024)) KB, recorded" \
    "for $(((last_time - start) / 1000)) s, playing for $plays s with the last screen held" \
    "$((hold / 100)) s)"
}

# keys_slowly KEY...: types as a person does, a key every so often.
keys_slowly() {
  for key in "$@"; do
    xdotool key "$key"
    sleep 0.35
  done
}

home="$scratch/home"
mkdir -p "$home"

# terminal_shot NAME TERMINAL-COMMAND...: runs the program, its output logged by script(1), in
# the terminal that the command starts (the command ends with the option that runs a program),
# finds its window, searches for README.TXT and takes the window with the found window on it.
terminal_shot() {
  local name="$1" pid
  shift
  if [ "${#only[@]}" -gt 0 ] && [[ " ${only[*]} " != *" $name "* ]]; then return 0; fi
  log="$scratch/$name.log"
  : >"$log"
  (cd "$home" && exec "$@" script -qfc "$program" "$log" >/dev/null 2>&1) &
  pid=$!
  window=
  for _ in $(seq 100); do
    window="$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | tail -1)" || true
    [ -n "$window" ] && break
    sleep 0.1
  done
  if [ -z "$window" ]; then
    echo "no window for $name" >&2
    kill "$pid" 2>/dev/null || true
    return 0
  fi
  # A terminal with no option for its size is made large enough for 80x25.
  # shellcheck disable=SC2086  # width and height as two words
  [ -z "${SHOT_SIZE:-}" ] || xdotool windowsize "$window" ${SHOT_SIZE}
  # Keys go where the pointer is: there is no window manager.
  eval "$(xdotool getwindowgeometry --shell "$window")"
  xdotool mousemove "$((X + WIDTH / 2))" "$((Y + HEIGHT / 2))"
  if pass_about_pages && search_for_readme && wait_for "$log" "FOUND"; then
    # Terminals that draw with OpenGL are taken from the screen rather than from their window.
    # "I FOUND IT!!!" blinks: of a few shots the one that shows it (the most detail) is kept.
    eval "$(xdotool getwindowgeometry --shell "$window")"
    local best=0 size i
    for i in 1 2 3 4 5; do
      import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$scratch/$name-$i.png"
      size="$(stat -c %s "$scratch/$name-$i.png")"
      if [ "$size" -gt "$best" ]; then
        best="$size"
        cp "$scratch/$name-$i.png" "$out/terminal-$name.png"
      fi
      sleep 0.23
    done
    echo "wrote doc/screenshots/terminal-$name.png"
  fi
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

# foot, a Wayland terminal, in cage's headless compositor (where foot, cage and grim are
# installed; cage refuses to run as root, so root runs it as user nobody). cage has no virtual
# keyboard: the keys are pushed into the terminal's input (TIOCSTI) by a helper started beside
# the program, at a person's pace, and the screen is taken by grim.
foot_shot() {
  if [ "${#only[@]}" -gt 0 ] && [[ " ${only[*]} " != *" foot "* ]]; then return 0; fi
  if ! command -v foot >/dev/null || ! command -v cage >/dev/null || ! command -v grim >/dev/null
  then
    echo "no foot picture: foot, cage and grim are not all installed" >&2
    return 0
  fi
  local runtime="$scratch/foot-runtime" as=() pid i best=0 size
  mkdir -m 700 "$runtime"
  chmod 755 "$scratch"
  if [ "$(id -u)" -eq 0 ]; then
    chown nobody "$runtime"
    as=(runuser -u nobody --)
  fi
  cat >"$scratch/foot-run.sh" <<'RUN'
#!/bin/bash
# Pushes each step's keys into this terminal's input after its pause, then runs the program.
perl -e 'sleep 3; open(my $t, "+<", "/dev/tty") or die;
  for my $step (" ", " ", "f", "readme\r", "txt\r", "s") {
    ioctl($t, 0x5412, $_) for split //, $step;  # TIOCSTI
    select(undef, undef, undef, 1.2);
  }' &
exec "$1"
RUN
  chmod 755 "$scratch/foot-run.sh"
  local environment=(env XDG_RUNTIME_DIR="$runtime" HOME="$runtime")
  (cd "$runtime" && exec "${as[@]}" "${environment[@]}" WLR_BACKENDS=headless \
    WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman cage -- \
    foot -W 80x25 -o "font=DejaVu Sans Mono:size=12" "$scratch/foot-run.sh" "$program" \
    >/dev/null 2>&1) &
  pid=$!
  sleep 16  # the about pages, the form and the search
  for i in 1 2 3 4 5; do
    "${as[@]}" "${environment[@]}" WAYLAND_DISPLAY=wayland-0 grim -g "0,0 810x480" \
      "$runtime/foot-$i.png" || break
    size="$(stat -c %s "$runtime/foot-$i.png")"
    if [ "$size" -gt "$best" ]; then
      best="$size"
      cp "$runtime/foot-$i.png" "$out/terminal-foot.png"
    fi
    sleep 0.23
  done
  kill "$pid" 2>/dev/null || true
  pkill -P "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  [ "$best" -gt 0 ] && echo "wrote doc/screenshots/terminal-foot.png"
  return 0
}

if [ -n "$terminals" ]; then
  font="DejaVu Sans Mono"
  # xterm's blink is slow to catch: in the still picture it shows as bold.
  blink_as_bold=(-xrm 'XTerm*showBlinkAsBold: true')
  terminal_shot xterm xterm -geometry 80x25 -fa "$font" -fs 12 "${blink_as_bold[@]}" -e
  terminal_shot urxvt urxvt -geometry 80x25 -fn "xft:$font:size=12" -e
  terminal_shot st stterm -g 80x25 -f "$font:size=12" -e
  terminal_shot xfce4-terminal xfce4-terminal --disable-server --geometry=80x25 \
    --font="$font 12" --hide-menubar --hide-toolbar --hide-scrollbar -x
  terminal_shot lxterminal lxterminal --geometry=80x25 -e
  terminal_shot kitty kitty -o remember_window_size=no -o initial_window_width=80c \
    -o initial_window_height=25c -o font_family="$font" -o font_size=12
  terminal_shot konsole konsole --hide-menubar --hide-tabbar -p TerminalColumns=80 \
    -p TerminalRows=25 -e
  terminal_shot alacritty alacritty -o window.dimensions.columns=80 \
    -o window.dimensions.lines=25 -o "font.normal.family=$font" -o font.size=12 -e
  terminal_shot mlterm mlterm -g 80x25 -e
  SHOT_SIZE="900 720" terminal_shot qterminal qterminal -e
  # tmux's status line takes a row.
  terminal_shot tmux xterm -geometry 80x26 -fa "$font" -fs 12 "${blink_as_bold[@]}" \
    -e tmux -f /dev/null new-session
  terminal_shot screen xterm -geometry 80x25 -fa "$font" -fs 12 "${blink_as_bold[@]}" -e screen
  foot_shot
  exit 0
fi

# The whole session, recorded from the program's first screen to its farewell.
xterm_options=("${moving_xterm[@]}")
shot session "$home" "$program"
record_start
wait_for "$log" "Copyright"
sleep 2.5
keys space
wait_for "$log" "Concept"
sleep 2.5
keys space
wait_for "$log" "NONE"
sleep 1.5
keys f
wait_for "$log" "Extension"
sleep 0.5
keys_slowly r e a d m e Return t x t Return
wait_for "$log" "README.TXT"
sleep 1.2
keys s
wait_for "$log" "FOUND"
sleep 3
keys space
sleep 1.2
keys Escape
wait_for "$log" "active for"
sleep 2
record_stop
xdotool windowclose "$window" 2>/dev/null || true
xterm_options=("${still_xterm[@]}")

shot found "$home" "$program"
pass_about_pages
search_for_readme
wait_for "$log" "FOUND"
capture found

shot poem "$home" "$program"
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
shot error "$readonly_dir" "${as_user[@]}" "$program"
pass_about_pages
search_for_readme
wait_for "$log" "Run-Time Error"
wait_for "$log" "Continue"
capture error
chmod 755 "$readonly_dir"
