#!/usr/bin/env bash
# Builds Quorrand and runs every test (installing what they need).
#   scripts/test.sh             the test suite
#   scripts/test.sh --werror    with warnings as errors
#   scripts/test.sh --sanitize  under AddressSanitizer and UndefinedBehaviorSanitizer
#   scripts/test.sh --fuzz      a short run of each fuzz target (clang's libFuzzer), side by
#                               side as cores allow (QUORRAND_FUZZ_SECONDS each, 20 unless set)
#   scripts/test.sh --bench     build the benchmarks (Release) and run them, the program in a
#                               pseudo-terminal among them (QUORRAND_BENCH_ARGS go to the
#                               benchmark library, QUORRAND_PTY_BENCH_ARGS to the pty bench)
#   scripts/test.sh --package   make the Debian package (Release), unpack it into a scratch
#                               root, start the program from there and run lintian on it;
#                               install into a scratch prefix and uninstall again
#   scripts/test.sh --web       build the web page and run its tests in headless chromium
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=setup.sh
source "$root/scripts/setup.sh"

mode=plain
werror=OFF
for arg in "$@"; do
  case "$arg" in
    --werror) werror=ON ;;
    --sanitize) mode=sanitize ;;
    --fuzz) mode=fuzz ;;
    --bench) mode=bench ;;
    --package) mode=package ;;
    --web) mode=web ;;
    *) echo "unknown option: $arg" >&2; exit 2 ;;
  esac
done

# Every include of src/ follows the layer order written in src/CMakeLists.txt.
bash "$root/scripts/check_layers.sh"

if [ "$mode" = web ]; then
  quorrand_need_web_test "$root"
  QUORRAND_WERROR="$werror" bash "$root/scripts/web.sh" --build
  cd "$root/tests/web"
  exec node --test ./*.test.js
fi

# Runs the suite built in $1 with ctest (the rest of the arguments go to it), then names each
# test that skipped itself and why: ctest alone says only "Skipped".
run_suite() {
  local build="$1" status=0
  shift
  ctest --test-dir "$build" --output-on-failure "$@" || status=$?
  awk '/^[0-9]+\/[0-9]+ Test: / { name = $3 }
       /: Skipped$/ { getline reason; print "skipped " name ": " reason }' \
    "$build/Testing/Temporary/LastTest.log" 2>/dev/null || true
  return "$status"
}

case "$mode" in
  plain) quorrand_need_packages_for test ;;
  *) quorrand_need_packages_for "$mode" ;;
esac
jobs="$(quorrand_jobs)"
# Most tests wait (on a program in a pseudo-terminal, a child's end, a clock) rather than
# compute, so ctest runs four at a time for each job unless QUORRAND_TEST_JOBS says otherwise:
# the suite holds on a loaded machine.
test_jobs="${QUORRAND_TEST_JOBS:-$((jobs * 4))}"

case "$mode" in
  plain)
    build="$root/build/test"
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DQUORRAND_WERROR="$werror" >/dev/null
    cmake --build "$build" -j"$jobs"
    run_suite "$build" -j"$test_jobs" --timeout 300
    ;;
  sanitize)
    build="$root/build/sanitize"
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DQUORRAND_WERROR="$werror" \
      -DQUORRAND_SANITIZE=ON >/dev/null
    cmake --build "$build" -j"$jobs"
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      run_suite "$build" -j"$test_jobs" --timeout 600
    ;;
  fuzz)
    build="$root/build/fuzz"
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
      -DQUORRAND_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
    cmake --build "$build" -j"$jobs"
    # The targets side by side, as many at once as there are jobs (each runs on one core).
    targets=()
    for target in "$build"/fuzz/*_fuzz; do
      [ -x "$target" ] && targets+=("$target")
    done
    [ ${#targets[@]} -gt 0 ] || { echo "no fuzz target was built" >&2; exit 1; }
    export QUORRAND_FUZZ_SECONDS="${QUORRAND_FUZZ_SECONDS:-20}"
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    # shellcheck disable=SC2016  # expanded by the inner shell
    printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I '{}' bash -c '
      name="$(basename "$1")"
      echo "fuzzing $name for $QUORRAND_FUZZ_SECONDS s ..."
      "$1" -max_total_time="$QUORRAND_FUZZ_SECONDS" -print_final_stats=0 >/dev/null 2>"$1.log" || {
        { echo "$name failed:"; tail -40 "$1.log"; } >&2
        exit 1
      }' bash '{}' || exit 1
    echo "fuzzing passed"
    ;;
  bench)
    build="$root/build/bench"
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUORRAND_WERROR="$werror" \
      -DQUORRAND_BENCHMARKS=ON -DBUILD_TESTING=OFF >/dev/null
    cmake --build "$build" -j"$jobs"
    "$build/bench/quorrand_bench" ${QUORRAND_BENCH_ARGS:-}
    # The real binary in a pseudo-terminal, beside the peer dialog programs where installed.
    # shellcheck disable=SC2086  # the arguments as words
    "$build/bench/quorrand_pty_bench" "$build/src/quorrand" \
      --peer dialog "$root/bench/peer_walk.sh" --peer whiptail "$root/bench/peer_walk.sh" \
      ${QUORRAND_PTY_BENCH_ARGS:-}
    # The same frames drawn by the renderer and by ncursesw, for each kind of terminal.
    "$build/bench/quorrand_frames_bench"
    ;;
  package)
    build="$root/build/package"
    # The program's own layout first (this folder may keep another from a run before).
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUORRAND_WERROR="$werror" \
      -DBUILD_TESTING=OFF -DCMAKE_INSTALL_BINDIR=games -UCMAKE_INSTALL_MANDIR >/dev/null
    cmake --build "$build" -j"$jobs"
    scratch="$(mktemp -d)"
    trap 'rm -rf "$scratch"' EXIT
    # The install into a folder of one's own and the uninstall that takes it all away again,
    # in a prefix that already holds a folder and a file of its own, which stay.
    prefix="$scratch/prefix"
    mkdir -p "$prefix/share/man"
    echo "the user's own" >"$prefix/share/notes.txt"
    cmake --install "$build" --prefix "$prefix" >/dev/null
    [ -x "$prefix/games/quorrand" ] || { echo "cmake --install put no program in games/" >&2; exit 1; }
    cmake --build "$build" --target uninstall >/dev/null
    left="$(cd "$prefix" && find . | sort | tr '\n' ' ')"
    [ "$left" = ". ./share ./share/man ./share/notes.txt " ] || {
      echo "the uninstall left: $left" >&2
      exit 1
    }
    # -DCMAKE_INSTALL_BINDIR=bin as the README writes it, relative to the prefix, here with
    # another folder for the manual page too; the same build folder then makes the package.
    cmake -S "$root" -B "$build" -DCMAKE_INSTALL_BINDIR=bin -DCMAKE_INSTALL_MANDIR=man >/dev/null
    cmake --install "$build" --prefix "$scratch/own" >/dev/null
    for file in bin/quorrand man/man6/quorrand.6.gz; do
      [ -f "$scratch/own/$file" ] || { echo "cmake --install put nothing in $file" >&2; exit 1; }
    done
    # The package is in Debian's layout whatever the build folder's install folders are.
    rm -f "$build"/quorrand_*.deb
    cmake --build "$build" --target package
    debs=("$build"/quorrand_*.deb)
    deb="${debs[0]}"
    echo "checking $(basename "$deb") ..."
    dpkg -x "$deb" "$scratch/root"
    for file in usr/games/quorrand usr/share/man/man6/quorrand.6.gz \
      usr/share/doc/quorrand/copyright usr/share/doc/quorrand/changelog.gz \
      usr/share/doc/quorrand/changelog.Debian.gz usr/share/lintian/overrides/quorrand; do
      [ -f "$scratch/root/$file" ] || { echo "the package lacks /$file" >&2; exit 1; }
    done
    extra="$(find "$scratch/root" -type f -printf '/%P\n' | grep -v -x -e /usr/games/quorrand \
      -e /usr/share/man/man6/quorrand.6.gz -e '/usr/share/doc/quorrand/[a-zA-Z.]*' \
      -e /usr/share/lintian/overrides/quorrand || true)"
    [ -z "$extra" ] || { echo "the package holds files out of place: $extra" >&2; exit 1; }
    # A warning or an error about the manual page fails the check (style hints do not).
    mandoc -Tlint -W warning,stop "$scratch/root/usr/share/man/man6/quorrand.6.gz"
    # The installed program in a pseudo-terminal until its first about page is up. No key is
    # typed (the pipe stays open and empty, where an ended input would reach the program as
    # Ctrl-D), so the page stays until the time-out's SIGTERM ends the program. The time-out
    # keeps the program in the terminal's foreground group: in a group of its own it would be
    # stopped (SIGTTOU) as it takes the terminal, as any program started in the background is.
    (cd "$scratch" && sleep 5 | TERM=xterm-256color LANG=C.UTF-8 script -q -e -c \
      "stty cols 80 rows 25; timeout --foreground 3 '$scratch/root/usr/games/quorrand'" /dev/null \
      >"$scratch/screen" 2>&1) || true
    for word in QUORRAND Version 2.00 Copyright Fizzwhit; do
      grep -q -a -- "$word" "$scratch/screen" || {
        echo "the installed program did not show its first page (no \"$word\"):" >&2
        cat -v "$scratch/screen" | head -c 2000 >&2
        exit 1
      }
    done
    lintian --fail-on error,warning --display-info "$deb"
    echo "package check passed: $deb"
    ;;
esac
