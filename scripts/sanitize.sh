#!/usr/bin/env bash
# The sanitizer stage, run by scripts/test.sh after the suite (QORX_SANITIZE=0 skips it):
# 1. builds everything (programs, component libraries, every test program and the fuzz targets)
#    with AddressSanitizer and UndefinedBehaviorSanitizer (clang) into ./build-asan;
# 2. runs the whole suite on SQLite, widget tests on the offscreen platform;
# 3. runs each fuzz target (tests/fuzz) for QORX_FUZZ_SECONDS (default 25) on a seed corpus made
#    from samples/, and prints the edges it covered (libFuzzer's "cov:").
# 4. runs the threaded tests under ThreadSanitizer (scripts/sanitize-thread.sh), on SQLite and,
#    when QORX_TEST_PG names a server (scripts/test.sh's own), on PostgreSQL.
# Any report fails the stage, leaks included.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
seconds=${QORX_FUZZ_SECONDS:-25}
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
# Static libraries that are linked into a component library and into a program using it give two
# identical copies of their objects; that is how the build is laid out, not a fault to report.
# LeakSanitizer's tracer, scanning the dynamic thread-local blocks it recorded, takes an entry of
# a component library's (one linked into a library that is loaded at run time) for a block at a
# bogus address and dies at the process's exit ("Tracer caught signal 11", "DTLS ... at 0x19f5"),
# always in the same processes. Those blocks are not recorded: what the main thread's thread-local
# variables hold is freed by their destructors before the leak check runs at exit.
export ASAN_OPTIONS=detect_odr_violation=0:intercept_tls_get_addr=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The ASan run is on SQLite alone; the PostgreSQL server is kept for the ThreadSanitizer run.
test_pg=${QORX_TEST_PG:-}
unset QORX_TEST_PG

started=$(date +%s)
# The code under test and the fuzz targets at -O1; the test programs themselves at -O0, which
# compiles them in a quarter of the time (the build is most of the stage).
flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++-14 \
  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -gline-tables-only" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DQORX_TEST_CXX_FLAGS=-O0 -DQORX_BUILD_BENCH=OFF -DQORX_FUZZ=ON >/dev/null

fuzzers=(fuzz_mapping_object_xml fuzz_conversion_object_xml fuzz_dictionary_folder fuzz_script_check
  fuzz_export_folder)
cmake --build build-asan -j "$jobs"
built=$(date +%s)

# LeakSanitizer's own tracer now and then dies at a process's exit on a loaded machine ("Tracer
# caught signal 11"), failing a test that did nothing wrong: a test that failed with that crash and
# no other report runs up to twice more (a test that starts dozens of programs meets it more than
# once in a loaded run now and then). Any other report, in any attempt and also of a test that
# passed, and any other failure end the stage (scripts/sanitized-ctest.py). The suite above ran
# without retries.
rm -f build-asan/Testing/Temporary/LastTestsFailed.log
/usr/bin/python3 scripts/sanitized-ctest.py build-asan -j "$jobs" --timeout 600 || {
  rc=$?
  bash scripts/failed-output.sh build-asan
  exit "$rc"
}
tested=$(date +%s)

# The ThreadSanitizer build runs meanwhile on the cores that the fuzzing (one process at a time)
# leaves idle.
tsan_log=build-asan/tsan-build.log
bash scripts/sanitize-thread.sh build > "$tsan_log" 2>&1 &
tsan_build=$!

# Seed corpora from the samples.
corpus=build-asan/fuzz-corpus
rm -rf "$corpus"
mkdir -p "$corpus/mapping_object_xml" "$corpus/conversion_object_xml" "$corpus/dictionary_folder" \
  "$corpus/script_check" "$corpus/export_folder"
seedrepo=$(mktemp -d)
trap 'kill "$tsan_build" 2>/dev/null || true; rm -rf "$seedrepo"' EXIT
build-asan/bin/qorx init --repo "$seedrepo/repo.db" >/dev/null
sqlite3 "$seedrepo/repo.db" < samples/mappingobjects/demo.sql
build-asan/bin/qorx mo read --repo "$seedrepo/repo.db" --profile 1 --object tdsls400 --user demo \
  > "$corpus/mapping_object_xml/tdsls400.xml"
find samples/conversion-objects -iname 'x*.xml' -exec cp {} "$corpus/conversion_object_xml/" \;
# The dictionary target reads its first byte as the kind of file: 0 a table definition, 1 a domain.
n=0
while IFS= read -r -d '' file; do
  n=$((n + 1))
  case "$file" in
    *.pd/*) kind='\001' ;;
    *) kind='\000' ;;
  esac
  { printf "$kind"; cat "$file"; } > "$corpus/dictionary_folder/seed$n"
done < <(find samples/dictionary -type f -print0)

# Scripts: the sample legacy profile's generated conversion scripts, for the target loader and
# for data files. What the commands tell on the way goes to a log of its own.
seedlog=build-asan/fuzz-seeds.log
: > "$seedlog"
seed() {
  "$@" >/dev/null 2>>"$seedlog" || { tail -n 20 "$seedlog"; echo "sanitize: making the fuzz seeds failed: $*"; exit 1; }
}
cp -r samples/dictionary/erp6 "$seedrepo/erp6"
seed build-asan/bin/qorx load-dictionary --repo "$seedrepo/repo.db" --application ERP6 --folder "$seedrepo/erp6"
sqlite3 "$seedrepo/legacy.db" < samples/legacy/source.sql
seed build-asan/bin/qorx import-source --repo "$seedrepo/repo.db" --application LEGACY --source "$seedrepo/legacy.db" \
  --all --files "$seedrepo"
sqlite3 "$seedrepo/repo.db" < samples/legacyxml/demo.sql
seed env QORX_TEMP="$seedrepo/temp" build-asan/bin/qorx generate-legacy-xml --repo "$seedrepo/repo.db" --profile 2 \
  --objects tcibd001,tdsls040,tdsls041 --out "$seedrepo/legacy-xml" --clear --split
for driver in DIRECTTARVO SQLL2; do
  seed env QORX_TEMP="$seedrepo/temp" build-asan/bin/qorx generate-legacy-scripts --xml "$seedrepo/legacy-xml" \
    --out "$seedrepo/scripts-$driver" --driver "$driver"
  for f in "$seedrepo/scripts-$driver"/*.vbs; do cp "$f" "$corpus/script_check/$driver-$(basename "$f")"; done
done

# Export folders: the sample profile with its parents and flattened, each packed as the target
# reads it (every file its name, a line feed and its bytes; a byte 0 between files).
seed build-asan/bin/qorx init --repo "$seedrepo/export.db"
sqlite3 "$seedrepo/export.db" < samples/mappingobjects/demo.sql
sqlite3 "$seedrepo/export.db" < samples/impexp/demo.sql
mkdir -p "$seedrepo/exports"
seed build-asan/bin/qorx export-profile --repo "$seedrepo/export.db" --profile 1 --root "$seedrepo/exports"
seed build-asan/bin/qorx export-profile --repo "$seedrepo/export.db" --profile 1 --single --root "$seedrepo/exports"
for folder in "$seedrepo"/exports/ExportedRules/*; do
  {
    printf 'ExportMR.log\n'
    cat "$folder/ExportMR.log"
    for f in $(find "$folder" -type f ! -name ExportMR.log -printf '%f\n' | sort); do
      printf '\0%s\n' "$f"
      cat "$folder/$f"
    done
  } > "$corpus/export_folder/$(basename "$folder")"
done

for target in "${fuzzers[@]}"; do
  name=${target#fuzz_}
  findings=build-asan/fuzz-findings/$name
  rm -rf "$findings"; mkdir -p "$findings"
  echo "sanitize: $target for ${seconds}s"
  if ! QORX_LIB_PATH="$PWD/build-asan/lib" "build-asan/bin/$target" -max_total_time="$seconds" -timeout=20 \
      -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$findings/" "$corpus/$name" \
      > "$findings.log" 2>&1; then
    tail -n 60 "$findings.log"
    echo "sanitize: $target failed; the input is kept in $findings"
    exit 1
  fi
  grep -E 'stat::number_of_executed_units|stat::peak_rss_mb' "$findings.log" | sed 's/^/  /'
  # The edges of the code under test that the run reached (the last figure libFuzzer printed).
  echo "  edges: $(grep -o 'cov: [0-9]*' "$findings.log" | tail -n 1 | cut -d' ' -f2)"
done
finished=$(date +%s)
echo "sanitize: build $((built - started))s, tests $((tested - built))s, fuzzing $((finished - tested))s"

wait "$tsan_build" || { tail -n 60 "$tsan_log"; echo "sanitize: the ThreadSanitizer build failed"; exit 1; }
tsan_built=$(date +%s)
tail -n 1 "$tsan_log"
QORX_TEST_PG=$test_pg bash scripts/sanitize-thread.sh test
echo "sanitize: ThreadSanitizer build waited for $((tsan_built - finished))s after the fuzzing, tests $(($(date +%s) - tsan_built))s"
