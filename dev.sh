#!/usr/bin/env bash
# ./dev.sh test  — install what is missing, build with sanitizers and run every
#                  test, then build the release build (program, benchmarks, and
#                  the tests again) and run every test there too; each suite
#                  runs twice, once under an Italian locale.
# ./dev.sh run   — install what is missing, build the release program folder, start it.
# ./dev.sh bench [filter] — build the benchmarks (release) and run them, each
#                  printing its table; filter is a regular expression on the
#                  benchmark names; a program none of whose benchmarks match
#                  runs whole when its own name matches (case ignored:
#                  "Settings" runs bench_settings).
# JOBS=n limits the parallel build and test jobs (default: every core).
# CI=true (set by continuous integration) makes every compiler warning an
# error; a user's build on another compiler only shows them.
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(
  cmake ninja-build g++ pkgconf
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev libsqlite3-dev sqlite3 libjpeg62-turbo-dev libxlsxwriter-dev libzip-dev libfontconfig-dev
  fonts-liberation2 xvfb xauth qpdf poppler-utils locales
  openbox libxcb1-dev qt6-translations-l10n
)

# The desktop locales the tests run under besides C: a decimal comma in the
# C library's numbers (it_IT, pl_PL) and an apostrophe between thousands
# (de_CH), where a conversion that follows the C library's locale goes wrong.
TEST_LOCALES=(it_IT pl_PL de_CH)

install_missing() {
  local missing=() p
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
}

# Parallel jobs for the build and the tests: JOBS=4 ./dev.sh test; every
# core by default.
jobs=${JOBS:-$(nproc 2>/dev/null || echo 4)}
if ! [[ "$jobs" =~ ^[1-9][0-9]*$ ]]; then
  echo "JOBS must be a positive number, not '$jobs'" >&2
  exit 2
fi

werror=OFF
[ "${CI:-}" = true ] && werror=ON

# The release build: the program folder, the benchmarks and a release build
# of the tests share one folder and one configuration; each command builds
# the targets it needs (all of them without a target).
build_release() {
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DFC_TESTS=ON -DFC_BENCH=ON \
    -DFC_WERROR="$werror" >/dev/null
  cmake --build build/release -j "$jobs" "$@"
}

# ctest lists skipped tests without their reasons: each with the reason its
# GTEST_SKIP() gave, from the run's log.
skip_reasons() {
  [ -f "$1" ] || return 0
  awk '
    / Testing: / { name = $0; sub(/^[0-9]+\/[0-9]+ Testing: /, "", name); reason = ""; inskip = 0; next }
    /: Skipped$/ { inskip = 1; next }
    /^\[  SKIPPED \]/ { if (inskip) { skipped[name] = reason; order[++n] = name } inskip = 0; next }
    inskip && NF { reason = reason (reason == "" ? "" : " ") $0 }
    END {
      if (n == 0) exit
      print "Skipped, and why:"
      for (i = 1; i <= n; i++) printf "  %s: %s\n", order[i], skipped[order[i]]
    }' "$1"
}

# Generates the test locales the system does not have yet.
generate_locales() {
  local l sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  for l in "${TEST_LOCALES[@]}"; do
    locale -a 2>/dev/null | grep -qix "$l.utf-\?8" && continue
    echo "Generating the locale $l.UTF-8"
    $sudo localedef -i "$l" -f UTF-8 "$l.UTF-8"
  done
  if ! locale -a 2>/dev/null | grep -qix 'it_IT.utf-\?8'; then
    echo "The locale it_IT.UTF-8 could not be generated: the tests cannot run under it." >&2
    exit 1
  fi
}

# Runs every test of the build folder $1, then again as on an Italian
# desktop, where the application object sets the C library's locale from
# the environment (a decimal comma); stops at the first run that fails.
run_tests() {
  local dir=$1 rc=0
  echo "Running the tests of $dir"
  (cd "$dir" && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure --no-tests=error -j "$jobs") || rc=$?
  skip_reasons "$dir/Testing/Temporary/LastTest.log"
  [ "$rc" -eq 0 ] || exit "$rc"
  echo "Running the tests of $dir again under LC_ALL=it_IT.UTF-8"
  (cd "$dir" && LC_ALL=it_IT.UTF-8 ASAN_OPTIONS=detect_leaks=1 \
    ctest --output-on-failure --no-tests=error -j "$jobs") || rc=$?
  [ "$rc" -eq 0 ] || exit "$rc"
}

case "${1:-}" in
  test)
    install_missing
    generate_locales
    # The sanitizer build finds memory and undefined-behaviour faults; the
    # release build is the program users run, optimised, its memory not
    # filled by a sanitizer.
    cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DFC_SANITIZE=ON -DFC_WERROR="$werror" >/dev/null
    cmake --build build/test -j "$jobs"
    run_tests build/test
    build_release
    run_tests build/release
    ;;
  run)
    install_missing
    build_release --target fancoil-select fc_catalogue
    exe=build/release/program/fancoil-select
    if [ ! -x "$exe" ]; then
      echo "The program window is not built yet: only the libraries and tests exist so far." >&2
      exit 1
    fi
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
      echo "No display found. Start it under a virtual one: xvfb-run -a ./dev.sh run" >&2
      exit 1
    fi
    exec "$exe"
    ;;
  bench)
    install_missing
    build_release --target fc_benchmarks
    filter=${2:-.}
    ran=0
    for b in build/release/bench/bench_*; do
      [ -x "$b" ] && [ -f "$b" ] || continue
      name=$(basename "$b")
      # The benchmarks whose names match; a program with none of them whose
      # own name matches runs whole.
      listed=$(QT_QPA_PLATFORM=offscreen "$b" --benchmark_list_tests=true --benchmark_filter="$filter" 2>/dev/null || true)
      only=$filter
      if [ -z "$listed" ]; then
        (shopt -s nocasematch; [[ $name =~ $filter ]]) || continue
        only=.
      fi
      ran=1
      echo "== $name"
      QT_QPA_PLATFORM=offscreen "$b" --benchmark_filter="$only"
    done
    if [ "$ran" -eq 0 ]; then
      echo "No benchmark or benchmark program matches '$filter'." >&2
      exit 1
    fi
    ;;
  *)
    echo "usage: [JOBS=n] ./dev.sh test | run | bench [filter]" >&2
    exit 2
    ;;
esac
