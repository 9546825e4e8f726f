#!/usr/bin/env bash
# Runs every test: the C++ tests from the module's own build, the C++ tests
# again under AddressSanitizer and UndefinedBehaviorSanitizer, and the Python
# tests against the installed module, then against the module of the
# sanitizer build.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/build_jobs.sh
# Test processes run one per core (JOBS overrides); compiles are counted by
# build_jobs, from the cores and the memory available when each build starts.
TEST_JOBS="${JOBS:-$(nproc)}"

echo "== Formatting (clang-format, the house style in .clang-format)"
git ls-files -z 'src/*.cpp' 'src/*.hpp' 'tests/*.cpp' 'tests/*.hpp' 'bench/*.cpp' 'bench/*.hpp' |
  xargs -0 clang-format-19 --dry-run -Werror

if [ "${STANDALONE:-0}" = 1 ]; then
  echo "== Every source compiles on its own (outside a unity batch)"
  # Unity batches let a source lean on what the sources before it included or
  # brought in; the README's other builds compile one source at a time. Each
  # source is parsed alone (-fsyntax-only) after the precompiled headers of a
  # build without unity batches; clang-19 loads those lazily, GCC would read
  # all of one (up to 470 MB) per source. The benchmarks are parsed by GCC, as
  # the README builds them (the system's RapidJSON does not compile under
  # clang 19). Measured: 1,500 CPU seconds for src/ and tests/, 290 for
  # bench/, about 14 minutes on two cores: more than CI can add to its two
  # builds, so it runs when STANDALONE=1 is set.
  cmake -S . -B build/alone -G Ninja -DCMAKE_C_COMPILER=clang-19 -DCMAKE_CXX_COMPILER=clang++-19 \
    -DCMAKE_UNITY_BUILD=OFF -DVELMORA_BUILD_TESTS=ON -DVELMORA_BUILD_MODULE=ON -DVELMORA_BUILD_BENCH=OFF >/dev/null
  python3 scripts/standalone_sources.py -j "$(build_jobs 1200)" build/alone
  cmake -S . -B build/alone-bench -G Ninja -DCMAKE_UNITY_BUILD=OFF \
    -DVELMORA_BUILD_TESTS=OFF -DVELMORA_BUILD_MODULE=OFF -DVELMORA_BUILD_BENCH=ON >/dev/null
  python3 scripts/standalone_sources.py -j "$(build_jobs 1200)" --under bench build/alone-bench
fi

echo "== C++ tests (release build shared with the installed module)"
if [ ! -f build/py/CTestTestfile.cmake ]; then
  echo "build/py is missing: run scripts/setup.sh first" >&2
  exit 1
fi
ctest --test-dir build/py --output-on-failure -j "$TEST_JOBS"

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
# Compiles are counted against 3.5 GB each (the largest takes 3.3 GB): with a
# job per core, an 8-core machine with 23 GB had 7 GB left at the build's
# peak, and a compiler was killed for memory when another build ran beside it.
cmake --build build/asan -j "$(build_jobs 3500)"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build/asan --output-on-failure -j "$TEST_JOBS"

echo "== Python tests"
# Spread over every core (pytest-xdist): the tests are independent, and the
# runs under the sanitizers below would otherwise leave all cores but one idle.
# An idle worker takes tests still queued for another (worksteal), so that a
# few long seeded runs near the end do not leave one core idle while the other
# works through them.
python3 -m pytest -q -n "$TEST_JOBS" --dist worksteal tests/python

echo "== Python tests against the module built under AddressSanitizer and UndefinedBehaviorSanitizer"
# The binding code (reference counts, buffers, the lock) is only reached from
# Python. The interpreter is not instrumented, so the sanitizer runtime is
# preloaded; leak checking stays off, as the interpreter keeps allocations for
# the life of the process.
LD_PRELOAD="$(g++ -print-file-name=libasan.so)" PYTHONPATH=build/asan/src/python \
  ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  python3 -m pytest -q -n "$TEST_JOBS" --dist worksteal -p no:cacheprovider tests/python
