#!/usr/bin/env bash
# Checks every #include "..." of src/ against the layer order written at the top of
# src/CMakeLists.txt (its "folders:" and "platform:" lines): an include that runs from a lower
# layer to a higher one, or to a folder or platform file without a place in the order, fails.
#   scripts/check_layers.sh [SOURCE_DIR]    (default: the checkout's src/)
set -euo pipefail
src="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../src" && pwd)}"
order="$src/CMakeLists.txt"

declare -A folder_rank=() platform_rank=()
rank=0
while read -r folder; do
  rank=$((rank + 1))
  for name in $folder; do folder_rank[$name]=$rank; done
done < <(sed -n 's/^#   folders: //p' "$order")
rank=0
while read -r files; do
  rank=$((rank + 1))
  for name in $files; do platform_rank[$name]=$rank; done
done < <(sed -n 's/^#   platform: //p' "$order")
if [ "${#folder_rank[@]}" -eq 0 ] || [ "${#platform_rank[@]}" -eq 0 ]; then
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

# A file that has no place in the order.
files=()
while IFS= read -r -d '' path; do files+=("$path"); done < <(
  find "$src" -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z)
for path in "${files[@]}"; do
  file="${path#"$src"/}"
  split "$file"
  if [ -z "${folder_rank[$dir]:-}" ]; then
    fail "$file: its folder $dir has no place in the layer order"
  elif [ "$dir" = platform ] && [ -z "${platform_rank[$name]:-}" ]; then
    fail "$file: no place in the platform's layer order"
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
  [ -n "${folder_rank[$folder]:-}" ] || continue  # reported above
  split "$target"
  where="$file:$number: #include \"$target\""
  if [ -z "${folder_rank[$dir]:-}" ]; then
    fail "$where: folder $dir has no place in the layer order"
  elif [ "$dir" != "$folder" ]; then
    if [ "${folder_rank[$dir]}" -ge "${folder_rank[$folder]}" ]; then
      fail "$where: runs from $folder up to $dir"
    fi
  elif [ "$folder" = platform ] && [ "$name" != "$stem" ] &&
       [ -n "${platform_rank[$stem]:-}" ]; then
    if [ -z "${platform_rank[$name]:-}" ]; then
      fail "$where: $name has no place in the platform's layer order"
    elif [ "${platform_rank[$name]}" -ge "${platform_rank[$stem]}" ]; then
      fail "$where: runs from $stem up to $name"
    fi
  fi
done < <(grep -HnE "$include_pattern" "${files[@]}" || true)

if [ "$failures" -ne 0 ]; then
  echo "check_layers: $failures include(s) against the layer order in $order" >&2
  exit 1
fi
echo "check_layers: every include of $src follows the layer order"
