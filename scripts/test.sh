#!/usr/bin/env bash
# Runs every test: the C++ tests from the module's own build, the C++ tests
# again under AddressSanitizer and UndefinedBehaviorSanitizer, and the Python
# tests against the installed module, then against the module of the
# sanitizer build.
set -euo pipefail
cd "$(dirname "$0")/.."
JOBS="${JOBS:-$(nproc)}"

echo "== Formatting (clang-format, the house style in .clang-format)"
git ls-files -z 'src/*.cpp' 'src/*.hpp' 'tests/*.cpp' 'tests/*.hpp' 'bench/*.cpp' 'bench/*.hpp' |
  xargs -0 clang-format-19 --dry-run -Werror

echo "== C++ tests (release build shared with the installed module)"
if [ ! -f build/py/CTestTestfile.cmake ]; then
  echo "build/py is missing: run scripts/setup.sh first" >&2
  exit 1
fi
ctest --test-dir build/py --output-on-failure -j "$JOBS"

echo "== C++ tests under AddressSanitizer and UndefinedBehaviorSanitizer"
# Line tables only (-g1): the sanitizers' reports still name functions, files
# and lines, and the objects and links shrink to a third. A unity build
# (thirty-two sources compiled as one) parses the headers, and compiles the
# inline functions and templates they define, once per batch: in batches of
# eight to sixteen this build took 60% more CPU time (2,620 s against
# 1,600 s), and one compile of thirty-two needs at most 3.3 GB. File-local
# names must therefore differ within a component; scripts/unity_hazards.py
# lists the names that would clash or silently become overloads in these
# batches.
# The module is built here too, for the second run of the Python tests below.
# The benchmarks are not: they are built and run apart from the tests (see
# the README), and compiling them here cost CI minutes it cannot spare.
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1 \
  -DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=32 \
  -DVELMORA_SANITIZE=ON -DVELMORA_BUILD_TESTS=ON -DVELMORA_BUILD_MODULE=ON -DVELMORA_BUILD_BENCH=OFF >/dev/null
cmake --build build/asan -j "$JOBS"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build/asan --output-on-failure -j "$JOBS"

echo "== Python tests"
# Spread over every core (pytest-xdist): the tests are independent, and the
# runs under the sanitizers below would otherwise leave all cores but one idle.
# An idle worker takes tests still queued for another (worksteal), so that a
# few long seeded runs near the end do not leave one core idle while the other
# works through them.
python3 -m pytest -q -n "$JOBS" --dist worksteal tests/python

echo "== Python tests against the module built under AddressSanitizer and UndefinedBehaviorSanitizer"
# The binding code (reference counts, buffers, the lock) is only reached from
# Python. The interpreter is not instrumented, so the sanitizer runtime is
# preloaded; leak checking stays off, as the interpreter keeps allocations for
# the life of the process.
LD_PRELOAD="$(g++ -print-file-name=libasan.so)" PYTHONPATH=build/asan/src/python \
  ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  python3 -m pytest -q -n "$JOBS" --dist worksteal -p no:cacheprovider tests/python
