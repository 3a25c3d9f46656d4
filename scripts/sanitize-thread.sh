#!/usr/bin/env bash
# The threaded part of the sanitizer stage, run by scripts/sanitize.sh (and callable alone): the
# database gateway's and the XML generators' test programs, with what they link and start (the
# host and the command and component libraries it loads), built with ThreadSanitizer (clang) into
# ./build-tsan, and their tests run there: the generators read a run's next batch on a second
# thread over the gateway. On SQLite always; on PostgreSQL too when QORX_TEST_PG names a server
# (scripts/test.sh's own server is still up while the stage runs).
# The first report ends the process that made it and fails the stage, also a report of a program
# that a test started (each is written to build-tsan/tsan-reports). Reports that come from inside
# the libraries of others alone are suppressed in scripts/tsan.supp, each with its reason.
#
#   bash scripts/sanitize-thread.sh [build|test]    (both when not named)
set -euo pipefail
cd "$(dirname "$0")/.."

step=${1:-all}
jobs=$(nproc)
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
programs=(db_tests xmlgenerator_tests xmlgenerator_legacy_tests)

if [ "$step" = all ] || [ "$step" = build ]; then
  started=$(date +%s)
  mkdir -p build-tsan
  # Every program of this build starts its child processes past the runtime's clone (see the file).
  clang-14 -O1 -fPIC -c scripts/tsan-clone.c -o build-tsan/tsan-clone.o
  # As in the ASan build: the code under test at -O1, the test programs at -O0.
  flags="-fsanitize=thread -fno-omit-frame-pointer"
  cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++-14 \
    -DCMAKE_CXX_FLAGS_DEBUG="-O1 -gline-tables-only" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread $PWD/build-tsan/tsan-clone.o -ldl" \
    -DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=thread \
    -DQORX_TEST_CXX_FLAGS=-O0 -DQORX_BUILD_BENCH=OFF -DQORX_FUZZ=OFF >/dev/null
  # Only these programs and what they depend on: the rest of the project has no second thread.
  cmake --build build-tsan -j "$jobs" --target "${programs[@]}"
  echo "sanitize-thread: build $(($(date +%s) - started))s"
fi

if [ "$step" = all ] || [ "$step" = test ]; then
  started=$(date +%s)
  reports=$PWD/build-tsan/tsan-reports
  rm -rf "$reports"; mkdir -p "$reports"
  export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/scripts/tsan.supp:log_path=$reports/report"
  engines=SQLite
  if [ -n "${QORX_TEST_PG:-}" ]; then engines="SQLite and PostgreSQL"; else unset QORX_TEST_PG; fi
  label="^($(IFS='|'; echo "${programs[*]}"))\$"
  echo "sanitize-thread: the tests of ${programs[*]} on $engines"
  # ThreadSanitizer of clang 14 cannot lay out its memory among the addresses of a kernel that
  # spreads mappings over more than 28 random bits ("unexpected memory mapping"): there the tests
  # run with the addresses not spread (setarch -R).
  fixed=()
  if [ "$(cat /proc/sys/vm/mmap_rnd_bits 2>/dev/null || echo 28)" -gt 28 ]; then fixed=(setarch -R); fi
  rm -f build-tsan/Testing/Temporary/LastTestsFailed.log
  rc=0
  "${fixed[@]}" ctest --test-dir build-tsan --output-on-failure -j "$jobs" --timeout 600 -L "$label" || rc=$?
  if compgen -G "$reports/report.*" >/dev/null; then
    for report in "$reports"/report.*; do cat "$report"; done
    echo "sanitize-thread: ThreadSanitizer reported; the reports are kept in $reports"
    [ "$rc" != 0 ] || rc=1
  fi
  if [ "$rc" != 0 ]; then
    bash scripts/failed-output.sh build-tsan
    exit "$rc"
  fi
  echo "sanitize-thread: tests $(($(date +%s) - started))s"
fi
