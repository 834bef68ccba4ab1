#!/usr/bin/env bash
# Checks every #include "..." of src/ against the layer order written at the top of
# src/CMakeLists.txt: its "folders:" lines (the layers), its "rooms of F:" lines (the order of
# the sub-folders of folder F, "." being F itself) and its "files of F:" lines (the order of the
# files of folder F). An include that runs from a lower layer, room or file to a higher one, or
# to a folder, room or ordered folder's file without a place in the order, fails.
#   scripts/check_layers.sh [SOURCE_DIR]    (default: the checkout's src/)
set -euo pipefail
src="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../src" && pwd)}"
order="$src/CMakeLists.txt"

# folder_rank[folder], room_rank[folder|room], file_rank[folder|stem]: the line of each, from 1.
declare -A folder_rank=() room_rank=() file_rank=() has_rooms=() has_files=()
rank=0
while read -r folder; do
  rank=$((rank + 1))
  for name in $folder; do folder_rank[$name]=$rank; done
done < <(sed -n 's/^#   folders: //p' "$order")
declare -A line_of=()
while read -r kind folder names; do
  folder="${folder%:}"
  line_of[$kind$folder]=$((${line_of[$kind$folder]:-0} + 1))
  for name in $names; do
    if [ "$kind" = rooms ]; then
      room_rank[$folder\|$name]=${line_of[$kind$folder]}
      has_rooms[$folder]=1
    else
      file_rank[$folder\|$name]=${line_of[$kind$folder]}
      has_files[$folder]=1
    fi
  done
done < <(sed -n 's/^#   \(rooms\|files\) of \([^ ]*\) \(.*\)$/\1 \2 \3/p' "$order")
if [ "${#folder_rank[@]}" -eq 0 ]; then
  echo "check_layers: no layer order found in $order" >&2
  exit 2
fi

failures=0
fail() {
  echo "$1" >&2
  failures=$((failures + 1))
}

# The folder and stem of a path relative to src/: "platform/video.h" gives "platform" and "video".
split() {
  local path="$1" base
  base="${path##*/}"
  if [ "$base" = "$path" ]; then dir=.; else dir="${path%/*}"; fi
  name="${base%.*}"
}

# The layer of folder $1 (the longest of the listed folders it lies in, or nothing) and its room
# there (its first sub-folder below the layer's folder, "." for that folder itself).
locate() {
  local d="$1"
  top="" room=.
  while :; do
    if [ -n "${folder_rank[$d]:-}" ]; then top="$d"; break; fi
    [ "$d" = "${d%/*}" ] && return
    d="${d%/*}"
  done
  if [ "$1" != "$top" ]; then
    room="${1#"$top"/}"
    room="${room%%/*}"
  fi
}

# A file that has no place in the order.
files=()
while IFS= read -r -d '' path; do files+=("$path"); done < <(
  find "$src" -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z)
for path in "${files[@]}"; do
  file="${path#"$src"/}"
  split "$file"
  locate "$dir"
  if [ -z "$top" ]; then
    fail "$file: its folder $dir has no place in the layer order"
  elif [ -n "${has_rooms[$top]:-}" ] && [ -z "${room_rank[$top|$room]:-}" ]; then
    fail "$file: its folder $dir has no place in the rooms of $top"
  elif [ -n "${has_files[$dir]:-}" ] && [ -z "${file_rank[$dir|$name]:-}" ]; then
    fail "$file: no place in the order of the files of $dir"
  fi
done

# An include that runs up.
include_pattern='^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]*)"'
while IFS= read -r hit; do
  path="${hit%%:*}"
  rest="${hit#*:}"
  number="${rest%%:*}"
  text="${rest#*:}"
  [[ "$text" =~ $include_pattern ]] || continue
  target="${BASH_REMATCH[1]}"
  file="${path#"$src"/}"
  split "$file"
  folder="$dir" stem="$name"
  locate "$folder"
  from_top="$top" from_room="$room"
  [ -n "$from_top" ] || continue  # reported above
  split "$target"
  locate "$dir"
  where="$file:$number: #include \"$target\""
  if [ -z "$top" ]; then
    fail "$where: folder $dir has no place in the layer order"
  elif [ "$top" != "$from_top" ]; then
    if [ "${folder_rank[$top]}" -ge "${folder_rank[$from_top]}" ]; then
      fail "$where: runs from $from_top up to $top"
    fi
  elif [ "$room" != "$from_room" ]; then
    if [ -z "${room_rank[$top|$room]:-}" ]; then
      fail "$where: folder $dir has no place in the rooms of $top"
    elif [ -n "${room_rank[$top|$from_room]:-}" ] &&
         [ "${room_rank[$top|$room]}" -ge "${room_rank[$top|$from_room]}" ]; then
      fail "$where: runs from $folder up to $dir"
    fi
  elif [ "$dir" = "$folder" ] && [ "$name" != "$stem" ] &&
       [ -n "${file_rank[$folder|$stem]:-}" ]; then
    if [ -z "${file_rank[$dir|$name]:-}" ]; then
      fail "$where: $name has no place in the order of the files of $dir"
    elif [ "${file_rank[$dir|$name]}" -ge "${file_rank[$folder|$stem]}" ]; then
      fail "$where: runs from $stem up to $name"
    fi
  fi
done < <(grep -HnE "$include_pattern" "${files[@]}" || true)

if [ "$failures" -ne 0 ]; then
  echo "check_layers: $failures include(s) against the layer order in $order" >&2
  exit 1
fi
echo "check_layers: every include of $src follows the layer order"
