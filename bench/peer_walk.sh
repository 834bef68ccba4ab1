#!/bin/sh
# The typical Quorrand session walked through a peer dialog program ($1: dialog or whiptail),
# for pty_bench to compare bytes and memory with: two about pages, the menu, the file name and
# extension, the menu again (Search), a gauge for the search, the found message, the menu a
# third time (Quit) and the farewell. dialog shows every screen in one run (--and-widget), as
# Quorrand does; whiptail, which cannot, runs once per screen. Every choice made in the menus
# and the fields is checked: a key that the peer took otherwise ends the walk before the
# farewell, saying what it chose.
p="$1"
expected="File readme txt Search Quit"
about="Quorrand Version 2.00

It pretends to find a file."
concept="Concept: the program's authors

Press a key to go on."
search="Searching for README.TXT ... send beer"
found="I FOUND IT!!!"
gauge_steps() {
  i=0
  while [ "$i" -le 100 ]; do echo "$i"; i=$((i + 10)); sleep 0.05; done
}

if [ "$(basename "$p")" = dialog ]; then
  # One run: each widget's answer goes to the standard error, one space between them.
  set -- --separate-widget " " --title About --msgbox "$about" 10 50
  set -- "$@" --and-widget --title About --msgbox "$concept" 10 50
  set -- "$@" --and-widget --title Quorrand --menu "File: NONE" 12 50 4 File "choose a file" \
    Search "search it" Credits "who made it" Quit "leave"
  set -- "$@" --and-widget --inputbox "File Name:" 8 40
  set -- "$@" --and-widget --inputbox "Extension:" 8 40
  set -- "$@" --and-widget --title Quorrand --menu "File: README.TXT" 12 50 4 \
    File "choose a file" Search "search it" Credits "who made it" Quit "leave"
  set -- "$@" --and-widget --gauge "$search" 8 50 0
  set -- "$@" --and-widget --msgbox "$found" 8 30
  set -- "$@" --and-widget --title Quorrand --menu "File: README.TXT" 12 50 4 \
    File "choose a file" Search "search it" Credits "who made it" Quit "leave"
  # The gauge reads its steps from the standard input; dialog takes the keys from the
  # terminal then.
  chosen=$(gauge_steps | "$p" "$@" 2>&1 >/dev/tty)
else
  # One run per screen; the answers come on the standard error (swapped with the output here).
  menu() {
    "$p" --title Quorrand --menu "File: $1" 12 50 4 File "choose a file" Search "search it" \
      Credits "who made it" Quit "leave" 3>&1 1>&2 2>&3
  }
  "$p" --title About --msgbox "$about" 10 50
  "$p" --title About --msgbox "$concept" 10 50
  chosen=$(menu NONE)
  chosen="$chosen $("$p" --inputbox "File Name:" 8 40 3>&1 1>&2 2>&3)"
  chosen="$chosen $("$p" --inputbox "Extension:" 8 40 3>&1 1>&2 2>&3)"
  chosen="$chosen $(menu README.TXT)"
  gauge_steps | "$p" --gauge "$search" 8 50 0
  "$p" --msgbox "$found" 8 30
  chosen="$chosen $(menu README.TXT)"
fi
# Widgets that answer nothing (the messages, the gauge) leave only their separators.
# shellcheck disable=SC2086  # split into words and joined again by single spaces
chosen=$(echo $chosen)
if [ "$chosen" != "$expected" ]; then
  echo "the peer chose \"$chosen\", not \"$expected\"" >&2
  exit 1
fi
echo "Hey, thanks for using it...but send us beer soon, ok?"
