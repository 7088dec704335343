#!/usr/bin/env bash
# Installs what is missing, builds a Release build in build/ and runs every
# test, the package checks (the Debian package and its validators), then the
# reliability checks (sanitizer builds, fuzzers). Every stage uses as many
# jobs as the cores it may run on (nproc follows taskset), and its time is
# shown at the end.
set -euo pipefail
cd "$(dirname "$0")"

times=()
# Runs a stage and notes how long it took.
stage() {
  local name=$1 start=$SECONDS status=0
  shift
  "$@" || status=$?
  times+=("$(printf '%-40s %5d s' "$name" $((SECONDS - start)))")
  return $status
}
show_times() {
  [[ ${#times[@]} -eq 0 ]] || printf '%s\n' "Stage times:" "${times[@]}"
}
trap show_times EXIT

scripts/install-deps.sh

jobs=$(nproc)
release_build() {
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release && cmake --build build --parallel "$jobs"
}
stage "Release build" release_build

export QT_QPA_PLATFORM=offscreen
stage "Release tests" ctest --test-dir build --output-on-failure --parallel "$jobs"

# The Debian package: the validators, and the programs unpacked from it.
stage "Package checks" scripts/package-checks.sh build

# The test suite again under the sanitizers, and a short run of each fuzzer:
# every part runs, whichever fails.
failed=0
stage "AddressSanitizer build and tests" scripts/reliability-checks.sh sanitizers || failed=1
stage "ThreadSanitizer build and tests" scripts/reliability-checks.sh tsan || failed=1
stage "Fuzzers build and runs" scripts/reliability-checks.sh fuzz || failed=1
exit $failed
