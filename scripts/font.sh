#!/usr/bin/env bash
# Makes web/font.js, the page's 8x16 font of code page 437, from Terminus Font's code page 437
# face in Debian's xfonts-terminus-dos (SIL Open Font License 1.1), with the box lines, shades
# and block halves of web/glyphs.js in place of its own. The result is committed: only run
# this to make it again.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=setup.sh
source "$root/scripts/setup.sh"

quorrand_need_packages_for font
quorrand_need_node
pcf="$(dpkg -L xfonts-terminus-dos | grep -m1 '/ter-u16n_ibm437\.pcf\.gz$')"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
gzip -dc "$pcf" >"$scratch/font.pcf"
pcf2bdf -o "$scratch/font.bdf" "$scratch/font.pcf"
node "$root/scripts/make_font.js" "$scratch/font.bdf" >"$root/web/font.js"
echo "wrote $root/web/font.js"
