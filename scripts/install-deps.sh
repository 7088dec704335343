#!/usr/bin/env bash
# Installs the Debian packages the build needs, when any is missing.
# Usage: scripts/install-deps.sh [extra packages...]
set -euo pipefail

packages=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-charts-dev libqt6opengl6-dev
          libjpeg-dev libpng-dev zlib1g-dev libsqlite3-dev libpugixml-dev libgtest-dev libbenchmark-dev
          libwebp-dev libavcodec-dev libavformat-dev libavutil-dev libswscale-dev
          clang libclang-rt-14-dev
          librsvg2-bin help2man dpkg-dev file
          desktop-file-utils appstream lintian bash-completion
          imagemagick  # the export tests read the PNG files back with identify
          chromium     # the gallery's pages are tested in a headless browser
          "$@")

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing missing packages: ${missing[*]}"
if [[ $(id -u) -eq 0 ]]; then
  as_root=()
elif command -v sudo >/dev/null; then
  as_root=(sudo)
else
  echo "Missing packages (${missing[*]}) and no sudo to install them." >&2
  exit 1
fi
"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
