#!/usr/bin/env bash
# Installs what is missing, builds the Release build in build/ (as test.sh
# does) and starts the program.
set -euo pipefail
cd "$(dirname "$0")"

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "run.sh: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); start it from a desktop session." >&2
  exit 1
fi

# A Wayland session without X needs Qt's Wayland platform.
extra=()
[[ -z "${DISPLAY:-}" ]] && extra+=(qt6-wayland)
scripts/install-deps.sh "${extra[@]}"

jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build --parallel "$jobs" --target visaro

exec build/bin/visaro
