#!/usr/bin/env bash
# Installs the packages of scripts/packages.txt and builds the project into ./build.
set -euo pipefail
cd "$(dirname "$0")/.."

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

mapfile -t packages < <(grep -v '^\s*#' scripts/packages.txt | grep -v '^\s*$')
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

jobs=$(nproc)
# Lets ccache reuse objects built in another clone of the project (CI builds in a fresh one).
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
# The libraries a conversion run and generate-xml spend their time in are built with a profile of
# such runs (docs/performance.md): first instrumented in ./build-pgo, with what running the
# generated scripts and the generate-xml run of bench/training takes (its other objects are
# ./build's, which ccache then gives back); then trained there; then ./build with the profile.
cmake -S . -B build-pgo -G Ninja -DCMAKE_BUILD_TYPE=Release -DQORX_PGO=GENERATE -DQORX_BUILD_TESTS=OFF \
  -DQORX_BUILD_BENCH=OFF
cmake --build build-pgo -j "$jobs" --target pgo_training
bash scripts/pgo-train.sh build-pgo
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DQORX_PGO=USE -DQORX_PGO_DIR="$PWD/build-pgo"
cmake --build build -j "$jobs"
