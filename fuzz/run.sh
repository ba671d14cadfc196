#!/usr/bin/env bash
# Builds the fuzz targets in build-fuzz/ and runs each for SECONDS (default 25), seeded from the
# shipped assets. New inputs go to <build>/corpus/<target>/; crashes to <build>/crashes/.
#   fuzz/run.sh            # a short run of every target
#   fuzz/run.sh 3600 world # one target for an hour
# KELVARON_FUZZ_BUILD names a build folder already configured with -DKELVARON_BUILD_FUZZ=ON (CI
# uses its sanitizer build, so the project is compiled once for both).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-25}
only=${2:-}
jobs=${KELVARON_JOBS:-$(nproc)}
build=${KELVARON_FUZZ_BUILD:-build-fuzz}

if [ -z "${KELVARON_FUZZ_BUILD:-}" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" \
    -DKELVARON_BUILD_FUZZ=ON -DKELVARON_BUILD_TESTS=OFF -DKELVARON_BUILD_BENCH=OFF > /dev/null
fi
cmake --build "$build" -j"$jobs" --target kelvaron_fuzz

fonts=/usr/share/fonts/truetype/dejavu
declare -A seeds=(
  [scene_file]="assets/scenes assets/templates"
  [world]="assets/worlds"
  [input_script]="assets/scripts"
  [shader_source]="assets/shaders"
  [material]="assets/materials"
  [mesh]="fuzz/corpus/mesh"
  [font]="$fonts"
  [png]="assets/textures assets/worlds/textures fuzz/corpus/png"
  [dataset]="assets/datasets fuzz/corpus/dataset"
)
mkdir -p "$build/crashes"
status=0
for target in scene_file world input_script shader_source material mesh font png dataset; do
  [ -n "$only" ] && [ "$only" != "$target" ] && continue
  corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  dirs=()
  for d in ${seeds[$target]}; do [ -d "$d" ] && dirs+=("$d"); done
  echo "fuzz: $target for ${seconds}s"
  if ! ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions="$PWD/fuzz/lsan-suppressions.txt" \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=1048576 -print_final_stats=1 -artifact_prefix="$build/crashes/$target-" \
    "$corpus" "${dirs[@]}" > "$build/fuzz-$target.log" 2>&1; then
    echo "fuzz: $target FAILED; see $build/fuzz-$target.log and $build/crashes/"
    tail -40 "$build/fuzz-$target.log"
    status=1
  else
    grep -E "stat::number_of_executed_units|cov:" "$build/fuzz-$target.log" | tail -2 || true
  fi
done
exit $status
