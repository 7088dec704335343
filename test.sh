#!/usr/bin/env bash
# Installs what is missing, builds a Release build in build/ and runs every
# test, the package checks (the Debian package and its validators), then the
# reliability checks (sanitizer build, fuzzers).
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh

jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build --parallel "$jobs"

export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure --parallel "$jobs"

# The Debian package: the validators, and the programs unpacked from it.
scripts/package-checks.sh build

# The test suite again under the sanitizers, and a short run of each fuzzer.
scripts/reliability-checks.sh
