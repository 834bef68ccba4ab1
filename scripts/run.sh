#!/usr/bin/env bash
# Builds Quorrand (installing what the build needs) and runs it in this terminal.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=setup.sh
source "$root/scripts/setup.sh"
quorrand_need_packages_for build
build="$root/build/release"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j"$(quorrand_jobs)" >/dev/null
exec "$build/src/quorrand"
