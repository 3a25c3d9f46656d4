#!/usr/bin/env bash
# Trains the profile of the runner's and the XML generator's libraries in an instrumented build tree
# (configured with -DQORX_PGO=GENERATE, its target pgo_training built): runs that tree's
# `qorx run-script` on each generated script of bench/training with the rows its build made, as a
# user runs a conversion, and its `qorx generate-xml` over the repository its build made; checks
# each run wrote every row and document. The counts land beside the tree's objects, where a tree
# configured with -DQORX_PGO=USE -DQORX_PGO_DIR=TREE takes them from (scripts/setup.sh).
# With --runs-only it makes the same runs in any tree and leaves its profile files alone: the
# suite runs it so, to check that the training's scripts keep running.
#
#   bash scripts/pgo-train.sh [--runs-only] TREE
set -euo pipefail
usage="usage: pgo-train.sh [--runs-only] TREE (a build tree configured with -DQORX_PGO=GENERATE)"
train=1
if [ "${1:-}" = --runs-only ]; then
  train=
  shift
fi
[ $# -eq 1 ] || { echo "$usage" >&2; exit 2; }
tree=$(cd "$1" && pwd)
qorx=$tree/bin/qorx
runs=$tree/bench/training/runs
if [ ! -x "$qorx" ] || [ ! -f "$runs/made" ] || [ ! -f "$runs/xml/repo.db" ]; then
  echo "pgo-train: $tree has no qorx or no training runs: build its target pgo_training first" >&2
  exit 1
fi
out=$tree/bench/training/out
if [ -n "$train" ]; then
  if ! grep -qsx 'QORX_PGO:STRING=GENERATE' "$tree/CMakeCache.txt"; then
    echo "pgo-train: $tree is not configured with -DQORX_PGO=GENERATE" >&2
    exit 1
  fi
  # Counts add up from run to run: each training starts from none.
  find "$tree" -name '*.gcda' -delete
else
  out=$tree/bench/training/out-runs-only
fi
rm -rf "$out"
mkdir -p "$out/temp"
# The same counts from one training to the next, so that ccache knows the objects built with them:
# Qt's hashes take a fixed seed instead of one drawn per process, and the runs' addresses are not
# randomised (the profile keeps the alignment of the buffers copied, stack ones among them).
export QT_HASH_SEED=0 QORX_TEMP="$out/temp"
unset QORX_LOOKUP_MEMORY

# SHAPE FOLDER SOURCE: the script of SHAPE/FOLDER, whose rows are those of SHAPE's SOURCE file.
run() {
  local shape=$1 folder=$2 source=$3
  local dir=$runs/$shape/$folder result=$out/$shape-$folder
  local rc=0
  setarch "$(uname -m)" -R "$qorx" run-script "$dir/scripts/tcibd001.vbs" --data "$dir" --out "$result" \
    --lookup "$dir/LookupApplication.txt" --cancel "$out/never.cancel" >"$result.txt" 2>&1 || rc=$?
  local want got
  want=$(wc -l <"$runs/$shape/$source")
  got=$(wc -l 2>/dev/null <"$result/tcibd001.dat" || echo 0)
  if [ "$rc" -ne 0 ] || [ "$got" -ne "$want" ]; then
    echo "pgo-train: the run of $shape/$folder failed (exit status $rc, $got of $want lines):" >&2
    cat "$result.txt" >&2
    exit 1
  fi
  echo "pgo-train: $shape/$folder: $got lines"
}
run few xcsv xcsv/bench.csv
run few xdb xcsv/bench.csv
run many xcsv xcsv/bench.csv
run many xdb xcsv/bench.csv
run text xtext xtext/goods.csv

# `qorx generate-xml` over the training repository (bench/training/XmlTrainingRepository.cpp), as a
# user runs it over every object of a profile; each object must have its document.
xml() {
  local result=$out/xml rc=0
  mkdir -p "$result"
  # Its log stamps the time, and temporary names are drawn: in a training neither changes
  # (bench/training/Repeatable.cpp). Only a training needs that, and only an instrumented tree can
  # take it: the library of a sanitizer's tree cannot be loaded ahead of the sanitizer's runtime.
  local repeatable=
  [ -z "$train" ] || repeatable=$runs/libqorx_training_repeatable.so
  LD_PRELOAD=$repeatable setarch "$(uname -m)" -R "$qorx" generate-xml --repo "Provider=SQLite;Data Source=$runs/xml/repo.db" \
    --profile 1 --range tb 000 000 tb 999 999 --out "$result" --log "$out/xml.log" >"$out/xml.txt" 2>&1 || rc=$?
  local want=1000 got
  got=$(find "$result" -name '*.XML' | wc -l)
  if [ "$rc" -ne 0 ] || [ "$got" -ne "$want" ]; then
    echo "pgo-train: generate-xml failed (exit status $rc, $got of $want documents):" >&2
    cat "$out/xml.txt" >&2
    exit 1
  fi
  echo "pgo-train: generate-xml: $got documents"
}
xml

[ -n "$train" ] || exit 0
for target in QorxPlatform QorxScriptRunner Qorx20Convdll Qorx20XMLGeneratorCore Qorx20XMLGenerator; do
  if [ -z "$(find "$tree/src" -path "*/CMakeFiles/$target.dir/*" -name '*.gcda' -print -quit)" ]; then
    echo "pgo-train: the runs left no profile of $target: is $tree instrumented?" >&2
    exit 1
  fi
done
