#!/usr/bin/env bash
# Installs what is missing, builds everything with the sanitizers and runs the
# whole suite through CTest (each case in its own process), then each test
# program once more on its own (all its cases in one process, shuffled, twice);
# last, the optimised build with warnings as errors.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# With ccache, a fresh clone anywhere on the machine reuses what any clone compiled.
if command -v ccache >/dev/null; then
  export CMAKE_CXX_COMPILER_LAUNCHER="${CMAKE_CXX_COMPILER_LAUNCHER:-ccache}"
  export CMAKE_C_COMPILER_LAUNCHER="${CMAKE_C_COMPILER_LAUNCHER:-ccache}"
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
fi
jobs=$(nproc)
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs"
ctest --preset asan -j "$jobs"
bash scripts/run-test-programs.sh build/asan "$jobs"
cmake --preset release-check >/dev/null
cmake --build --preset release-check -j "$jobs"
