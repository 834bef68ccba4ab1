#!/bin/sh
# The typical Quorrand session walked through a peer dialog program ($1: dialog or whiptail),
# one screen per run, for pty_bench to compare bytes and memory with: two about pages, the
# menu, the file name and extension, the menu again (Search), a gauge for the search, the
# found message, the menu a third time (Quit) and the farewell.
p="$1"
menu() {
  "$p" --title "Quorrand" --menu "File: $2" 12 50 4 File "choose a file" Search "search it" \
    Credits "who made it" Quit "leave" 2>/dev/null
}
"$p" --title "About" --msgbox "Quorrand Version 2.00

It pretends to find a file." 10 50
"$p" --title "About" --msgbox "Concept: the program's authors

Press a key to go on." 10 50
menu 1 NONE
"$p" --inputbox "File Name:" 8 40 2>/dev/null
"$p" --inputbox "Extension:" 8 40 2>/dev/null
menu 2 README.TXT
i=0
while [ "$i" -le 100 ]; do echo "$i"; i=$((i + 10)); sleep 0.05; done |
  "$p" --gauge "Searching for README.TXT ... send beer" 8 50 0
"$p" --msgbox "I FOUND IT!!!" 8 30
menu 3 README.TXT
echo "Hey, thanks for using it...but send us beer soon, ok?"
