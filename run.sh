#!/usr/bin/env bash
# Installs what is missing, builds the Release build in build/ (as test.sh
# does) and starts the program. The favourites are those of the folder this
# is run from when it holds an Images.xml; otherwise the program starts as the
# desktop menu starts it, so that no Images.xml is left in the repository.
set -euo pipefail
start_folder=$PWD
cd "$(dirname "$0")"
repository=$PWD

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

if [[ -f $start_folder/Images.xml ]]; then
  cd "$start_folder"
else
  # From the home folder, as the menu does: the program then keeps the
  # favourites in the user's data folder (see visaro --help).
  cd "$HOME"
fi
exec "$repository/build/bin/visaro"
