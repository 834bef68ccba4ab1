# Sourced by the scripts: makes sure the Debian packages a task needs are installed.
# Installs them with apt-get when run as root (waiting while another package manager holds the
# package system's locks); otherwise prints the command that installs every package still
# missing, as root or with sudo, and stops.

quorrand_need_packages() {
  local missing=()
  local package
  for package in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$package")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing ${missing[*]} ..." >&2
    quorrand_wait_for_apt_locks &&
      quorrand_apt_get update &&
      quorrand_apt_get install -y "${missing[@]}" >/dev/null || {
        echo "apt-get could not install: ${missing[*]}" >&2
        return 1
      }
  else
    echo "Quorrand needs these Debian packages. Install them as root, or with sudo:" >&2
    echo "  as root:    apt-get update && apt-get install -y ${missing[*]}" >&2
    echo "  with sudo:  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
    return 1
  fi
}

# How long the scripts wait for another package manager (a fresh machine's daily apt jobs,
# an install in another terminal) to let go of the package system's locks.
QUORRAND_APT_LOCK_SECONDS=900

# apt-get, quiet, waiting for the locks of dpkg as long as the scripts wait for any lock.
quorrand_apt_get() {
  DEBIAN_FRONTEND=noninteractive apt-get -qq -o DPkg::Lock::Timeout="$QUORRAND_APT_LOCK_SECONDS" "$@"
}

# Waits while another process holds a lock of apt or dpkg, saying so (and who holds it) once
# and then every minute; apt-get's own lock time-out covers dpkg's locks but not that of
# `apt-get update`, and says nothing while it waits.
quorrand_wait_for_apt_locks() {
  local waited=0 holders
  while :; do
    holders="$(lslocks -n -r -o PID,COMMAND,PATH 2>/dev/null | awk '
      $3 ~ "^/var/lib/dpkg/lock(-frontend)?$|^/var/lib/apt/lists/lock$|^/var/cache/apt/archives/lock$" {
        if (!seen[$1]++) printf "%s%s (process %s)", sep, $2, $1; sep = ", " }')"
    [ -z "$holders" ] && return 0
    if [ "$waited" -ge "$QUORRAND_APT_LOCK_SECONDS" ]; then
      echo "The package system is still locked by $holders; try again later." >&2
      return 1
    fi
    if [ $((waited % 60)) -eq 0 ]; then
      echo "Waiting for the package system, which $holders holds (as a fresh machine's" \
        "daily apt jobs do), up to $((QUORRAND_APT_LOCK_SECONDS / 60)) minutes ..." >&2
    fi
    sleep 2
    waited=$((waited + 2))
  done
}

# What building the program needs.
QUORRAND_BUILD_PACKAGES=(g++ cmake make pkg-config libncurses-dev libasound2-dev)
# What the tests need on top (ncurses-term: the terminfo entries of the terminals the test
# terminal plays, st-256color among them).
QUORRAND_TEST_PACKAGES=(libgtest-dev libvterm-dev util-linux valgrind ncurses-term)
# What making and checking the Debian package needs on top (dpkg-shlibdeps is in dpkg-dev).
QUORRAND_DEB_PACKAGES=(dpkg-dev lintian mandoc)
# What taking the screenshots needs on top: a virtual X server, xterm with a DejaVu font,
# a way to type into it, ImageMagick to save its window as PNG and to make the moving
# picture of frames, and gifsicle to make that small.
QUORRAND_SCREENSHOT_PACKAGES=(xvfb xterm fonts-dejavu-core xdotool imagemagick gifsicle)
# The terminals the README shows the program in (scripts/screenshots.sh --terminals), beside
# xterm: each that Debian ships and that draws under a virtual X server.
QUORRAND_TERMINAL_SHOT_PACKAGES=(rxvt-unicode stterm xfce4-terminal lxterminal kitty konsole
  alacritty mlterm qterminal tmux screen bsdutils foot cage xwayland grim)

# What building the web page needs, and what its browser test needs on top (node and npm come
# from Debian's nodejs and npm unless they are installed already: see quorrand_need_node).
QUORRAND_WEB_PACKAGES=(emscripten binaryen node-acorn cmake make python3)
QUORRAND_WEB_TEST_PACKAGES=(chromium)
# What making the page's font (scripts/font.sh) needs: the font of code page 437 it comes from
# and the tool that reads it.
QUORRAND_FONT_PACKAGES=(xfonts-terminus-dos pcf2bdf)

# The package with clang's runtime libraries (libFuzzer, the sanitizers): the unversioned
# name where the distribution has it, else the one that matches the clang installed (or the
# one that the clang package would bring).
quorrand_clang_rt_package() {
  if apt-cache show libclang-rt-dev >/dev/null 2>&1; then
    echo libclang-rt-dev
    return
  fi
  local major
  major="$(clang --version 2>/dev/null | sed -n 's/.*clang version \([0-9][0-9]*\).*/\1/p' | head -1)"
  if [ -z "$major" ]; then
    major="$(apt-cache depends clang 2>/dev/null | sed -n 's/.*Depends: clang-\([0-9][0-9]*\)$/\1/p' | head -1)"
  fi
  echo "libclang-rt-${major:-14}-dev"
}

# The packages a task needs, all at once: build, test, sanitize, fuzz, bench, package,
# screenshots, terminal-shots (the program in each terminal), web (the page), web-test (the page
# and its browser test) or font (the page's font).
quorrand_packages_for() {
  case "$1" in
    build) echo "${QUORRAND_BUILD_PACKAGES[*]}" ;;
    test | sanitize) echo "${QUORRAND_BUILD_PACKAGES[*]} ${QUORRAND_TEST_PACKAGES[*]}" ;;
    fuzz) echo "${QUORRAND_BUILD_PACKAGES[*]} clang $(quorrand_clang_rt_package)" ;;
    bench) echo "${QUORRAND_BUILD_PACKAGES[*]} libbenchmark-dev libvterm-dev ncurses-term" ;;
    package) echo "${QUORRAND_BUILD_PACKAGES[*]} ${QUORRAND_DEB_PACKAGES[*]}" ;;
    screenshots) echo "${QUORRAND_BUILD_PACKAGES[*]} ${QUORRAND_SCREENSHOT_PACKAGES[*]}" ;;
    terminal-shots)
      echo "${QUORRAND_BUILD_PACKAGES[*]} ${QUORRAND_SCREENSHOT_PACKAGES[*]}" \
        "${QUORRAND_TERMINAL_SHOT_PACKAGES[*]}"
      ;;
    web) echo "${QUORRAND_WEB_PACKAGES[*]}" ;;
    web-test) echo "${QUORRAND_WEB_PACKAGES[*]} ${QUORRAND_WEB_TEST_PACKAGES[*]}" ;;
    font) echo "${QUORRAND_FONT_PACKAGES[*]}" ;;
    *) echo "unknown task: $1" >&2; return 2 ;;
  esac
}

# Makes sure everything task $1 needs is installed (see quorrand_need_packages).
quorrand_need_packages_for() {
  local packages
  packages="$(quorrand_packages_for "$1")" || return
  # shellcheck disable=SC2086  # one word a package
  quorrand_need_packages $packages
}

# node and npm, from Debian's packages unless another install already provides them.
quorrand_need_node() {
  if command -v node >/dev/null 2>&1 && command -v npm >/dev/null 2>&1; then
    return 0
  fi
  quorrand_need_packages nodejs npm
}

# Installs the browser test's npm packages, as its lock file pins them, whenever they are not
# installed yet or the lock file changed.
quorrand_web_test_modules() {
  local tests="$1/tests/web"
  if [ ! -f "$tests/node_modules/.package-lock.json" ] ||
     [ "$tests/package-lock.json" -nt "$tests/node_modules/.package-lock.json" ]; then
    (cd "$tests" && npm ci --no-audit --no-fund --loglevel=error)
  fi
}

# Everything the page's tests in the browser and its measurements run on, for the tree at $1:
# Debian's packages (the browser among them), node and the pinned npm packages.
quorrand_need_web_test() {
  quorrand_need_packages_for web-test
  quorrand_need_node
  quorrand_web_test_modules "$1"
}

# Debian's emscripten runs its JavaScript optimizer under node, which must find acorn where
# Debian's node-acorn installs it.
quorrand_emscripten_env() {
  local acorn
  acorn="$(dpkg -L node-acorn 2>/dev/null | grep -m1 '/acorn/package.json$' || true)"
  if [ -z "$acorn" ]; then
    echo "node-acorn is not installed" >&2
    return 1
  fi
  NODE_PATH="$(dirname "$(dirname "$acorn")")${NODE_PATH:+:$NODE_PATH}"
  export NODE_PATH
}

# How many jobs a build or a test run takes at once: QUORRAND_JOBS, else one a core.
quorrand_jobs() {
  echo "${QUORRAND_JOBS:-$(nproc 2>/dev/null || echo 2)}"
}

# Builds the program as a user runs it (Release, no tests) in build/release below the checkout
# `$1`, and prints the binary's path. Any further arguments go to the build (a --target).
quorrand_build_release() {
  local root="$1" build="$1/build/release"
  shift
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
  cmake --build "$build" -j"$(quorrand_jobs)" "$@" >/dev/null
  echo "$build/src/quorrand"
}
