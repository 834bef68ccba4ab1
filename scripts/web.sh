#!/usr/bin/env bash
# Builds Quorrand's web page into build/web (installing what the build needs) and serves it.
#   scripts/web.sh          build, then serve on http://127.0.0.1:8000/ until Ctrl-C
#   scripts/web.sh --build  only build
#   scripts/web.sh --measure  build, then measure the page in headless chromium (bench/web_page.js)
# QUORRAND_WERROR=ON treats compiler warnings as errors; QUORRAND_WEB_PORT changes the port.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=setup.sh
source "$root/scripts/setup.sh"

then=serve
for arg in "$@"; do
  case "$arg" in
    --build) then=nothing ;;
    --measure) then=measure ;;
    *) echo "unknown option: $arg" >&2; exit 2 ;;
  esac
done

quorrand_need_packages_for web
quorrand_emscripten_env

build="$root/build/emscripten"
out="$root/build/web"
emcmake cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=MinSizeRel -DBUILD_TESTING=OFF \
  -DQUORRAND_WERROR="${QUORRAND_WERROR:-OFF}" >/dev/null
cmake --build "$build" -j"$(quorrand_jobs)"

rm -rf "$out"
mkdir -p "$out"
cp "$build/src/quorrand.js" "$build/src/quorrand.wasm" "$out/"
cp "$root/web/index.html" "$root/web/font.js" "$root/web/font-license.txt" "$out/"
# The page's modules as one script, which a page opened from disk can load too.
node "$root/scripts/bundle_page.js" "$root/web/page.js" >"$out/page.js"
# What installs the page and opens it offline: the manifest, its icons, and the service worker
# with this build's version (a digest of the files it keeps), so that a new build is taken on
# the next visit.
cp "$root/web/manifest.webmanifest" "$out/"
node "$root/scripts/make_icons.js" "$out"
version="$(cd "$out" && cat index.html page.js font.js quorrand.js quorrand.wasm manifest.webmanifest |
  sha256sum | cut -c1-16)"
sed "s/@VERSION@/$version/" "$root/web/sw.js" >"$out/sw.js"
# A page opened from disk may not fetch the module: it loads it as this script instead.
node "$root/scripts/embed_module.js" "$out/quorrand.wasm" >"$out/quorrand-wasm.js"
echo "The page is in $out ($(stat -c %s "$out/quorrand.wasm") bytes of wasm," \
  "$(stat -c %s "$out/quorrand.js") of script)."

if [ "$then" = measure ]; then
  quorrand_need_web_test "$root"
  exec node "$root/bench/web_page.js"
fi
[ "$then" = serve ] || exit 0
port="${QUORRAND_WEB_PORT:-8000}"
echo "Quorrand: http://127.0.0.1:$port/ (Ctrl-C stops the server)"
cd "$out"
exec python3 -m http.server "$port" --bind 127.0.0.1
