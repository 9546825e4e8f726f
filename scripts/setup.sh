#!/usr/bin/env bash
# Installs everything Velmora needs on a fresh Debian machine, then builds and
# installs the extension module (with its test extras) from this checkout.
set -euo pipefail
cd "$(dirname "$0")/.."

# The one list of system packages the build, the tests and the benchmarks use
# (the font packages are test data: the engine reads no system font).
DEBIAN_PACKAGES=(
  build-essential pkg-config
  zlib1g-dev libdeflate-dev libicu-dev libssl-dev
  libharfbuzz-dev libfreetype-dev libcairo2-dev
  libpng-dev libjpeg-dev libgif-dev libwebp-dev libtiff-dev
  libgtest-dev libbenchmark-dev
  rapidjson-dev libxml2-dev
  clang-19 libclang-rt-19-dev clang-format-19
  fonts-dejavu-core fonts-liberation2 fonts-crosextra-carlito fonts-noto-core fonts-ipafont-gothic
)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
missing=()
for p in "${DEBIAN_PACKAGES[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi

# The module is built without build isolation so that the persistent build
# directory (shared with the C++ tests) keeps referring to tools that stay.
python3 -m pip install --upgrade pip "scikit-build-core>=0.10" cmake ninja >/dev/null
# pip's build runs `cmake --build` without a job count, and Ninja would then
# start a compile per core and two more. The count comes from the cores and
# the memory available instead, at 3 GB a compile: the largest of this build's
# unity batches takes 2.8 GB (scripts/build_jobs.sh; JOBS overrides).
. scripts/build_jobs.sh
CMAKE_BUILD_PARALLEL_LEVEL="$(build_jobs 3000)" python3 -m pip install --no-build-isolation ".[test]"
