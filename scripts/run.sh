#!/usr/bin/env bash
# Builds Quorrand (installing what the build needs) and runs it in this terminal.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=setup.sh
source "$root/scripts/setup.sh"
quorrand_need_packages_for build
binary="$(quorrand_build_release "$root")"
exec "$binary"
