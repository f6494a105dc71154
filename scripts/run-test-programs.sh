#!/usr/bin/env bash
# Runs every test program of a build directly, as a developer would in a
# debugger: all its cases in one process, in a shuffled order, twice.
# Usage: scripts/run-test-programs.sh <build dir> [parallel programs]
set -euo pipefail
build=$(cd "$1" && pwd)
parallel=${2:-$(nproc)}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

run_one() {
  local program=$1 name
  name=$(basename "$program")
  if (cd "$(dirname "$program")" &&
      "./$name" --gtest_shuffle --gtest_repeat=2 --gtest_brief=1) >"$logs/$name.log" 2>&1; then
    echo "passed in one process: $name"
  else
    echo "FAILED in one process: $name"
    cat "$logs/$name.log"
    return 1
  fi
}

mapfile -t programs < <(find "$build/tests" -type f -executable -name '*_tests' | sort)
failed=0
running=0
for program in "${programs[@]}"; do
  run_one "$program" &
  running=$((running + 1))
  if [ "$running" -ge "$parallel" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
exit "$failed"
