#!/usr/bin/env bash
# Builds Quorrand and runs every test (installing what they need).
#   scripts/test.sh             the test suite
#   scripts/test.sh --werror    with warnings as errors
#   scripts/test.sh --sanitize  under AddressSanitizer and UndefinedBehaviorSanitizer
#   scripts/test.sh --fuzz      a short run of each fuzz target (clang's libFuzzer)
#   scripts/test.sh --bench     build the benchmarks (Release) and run them, the program in a
#                               pseudo-terminal among them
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
    *) echo "unknown option: $arg" >&2; exit 2 ;;
  esac
done

quorrand_need_packages "${QUORRAND_BUILD_PACKAGES[@]}" "${QUORRAND_TEST_PACKAGES[@]}"
jobs="$(quorrand_jobs)"

case "$mode" in
  plain)
    build="$root/build/test"
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DQUORRAND_WERROR="$werror" >/dev/null
    cmake --build "$build" -j"$jobs"
    ctest --test-dir "$build" --output-on-failure -j"$jobs" --timeout 300
    ;;
  sanitize)
    build="$root/build/sanitize"
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DQUORRAND_WERROR="$werror" \
      -DQUORRAND_SANITIZE=ON >/dev/null
    cmake --build "$build" -j"$jobs"
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      ctest --test-dir "$build" --output-on-failure -j"$jobs" --timeout 600
    ;;
  fuzz)
    quorrand_need_packages clang libclang-rt-14-dev
    build="$root/build/fuzz"
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
      -DQUORRAND_FUZZ=ON -DQUORRAND_TESTS=OFF >/dev/null
    cmake --build "$build" -j"$jobs"
    for target in "$build"/fuzz/*_fuzz; do
      [ -x "$target" ] || continue
      echo "fuzzing $(basename "$target") ..."
      "$target" -max_total_time="${QUORRAND_FUZZ_SECONDS:-20}" -print_final_stats=0 >/dev/null 2>"$build/$(basename "$target").log" || {
        tail -40 "$build/$(basename "$target").log" >&2
        exit 1
      }
    done
    echo "fuzzing passed"
    ;;
  bench)
    quorrand_need_packages libbenchmark-dev
    build="$root/build/bench"
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUORRAND_WERROR="$werror" \
      -DQUORRAND_BENCHMARKS=ON -DQUORRAND_TESTS=OFF >/dev/null
    cmake --build "$build" -j"$jobs"
    "$build/bench/quorrand_bench" ${QUORRAND_BENCH_ARGS:-}
    # The real binary in a pseudo-terminal, beside the peer dialog programs where installed.
    "$build/bench/quorrand_pty_bench" "$build/src/quorrand" \
      --peer dialog "$root/bench/peer_walk.sh" --peer whiptail "$root/bench/peer_walk.sh"
    ;;
esac
