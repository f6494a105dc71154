#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer (in build/fuzz) and runs
# each for the given number of seconds, one after another:
#   scripts/fuzz.sh [seconds] [target...]     (default: 60 seconds, every target)
# New inputs go to build/fuzz/corpus/<target>; the seeds in tests/fuzz/corpus
# are only read. An input that breaks a target is left in
# build/fuzz/artifacts/<target>/: add it to the target's seed folder with the fix.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

seconds=${1:-60}
shift || true
all_targets=(json strings_file url defaults_file model_store index_answer info_answer)
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=("${all_targets[@]}")

build=build/fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DRECLIP_SANITIZE=ON -DRECLIP_FUZZ=ON -DRECLIP_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j "${FUZZ_BUILD_JOBS:-4}" --target "${targets[@]/#/fuzz_}"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
failed=()
for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  artifacts="$build/artifacts/$target"
  mkdir -p "$corpus" "$artifacts"
  echo "== $target for $seconds s"
  # The console lines of the code under test go to stdout: closed, for speed.
  if ! "$build/tests/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=90 \
      -close_fd_mask=1 -print_final_stats=1 -artifact_prefix="$artifacts/" \
      "$corpus" "tests/fuzz/corpus/$target"; then
    failed+=("$target")
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "Broken: ${failed[*]} (inputs in $build/artifacts/)"
  exit 1
fi
echo "No target broke."
