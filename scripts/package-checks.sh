#!/usr/bin/env bash
# The Debian package and the desktop files in it: builds the package in the
# build folder (cpack), runs the validators on what it holds
# (desktop-file-validate, appstreamcli, lintian), unpacks it into a scratch
# folder and runs the unpacked programs from there.
# Usage: scripts/package-checks.sh [BUILD_FOLDER]   (default: build, already built)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build}
root=$PWD
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
app_id=org.visaro.Visaro
failures=0
fail() {
  echo "package-checks: $*" >&2
  failures=$((failures + 1))
}

rm -f "$build"/visaro_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
package=$(ls "$build"/visaro_*.deb)
echo "Checking $package"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$package" "$work/root"
usr=$work/root/usr

# Everything a desktop, a software centre, man and bash look for.
expected=(bin/visaro bin/visaro-cli
          share/applications/$app_id.desktop
          share/metainfo/$app_id.metainfo.xml
          share/icons/hicolor/scalable/apps/$app_id.svg
          share/man/man1/visaro.1.gz share/man/man1/visaro-cli.1.gz
          share/bash-completion/completions/visaro-cli
          share/doc/visaro/copyright share/doc/visaro/changelog.Debian.gz)
for size in 16 32 48 64 128 256; do
  expected+=("share/icons/hicolor/${size}x$size/apps/$app_id.png")
done
for file in "${expected[@]}"; do
  [[ -f $usr/$file ]] || fail "the package lacks /usr/$file"
done
for size in 16 32 48 64 128 256; do
  png=$usr/share/icons/hicolor/${size}x$size/apps/$app_id.png
  [[ -f $png ]] && ! file "$png" | grep -q "PNG image data, $size x $size," &&
    fail "$png is not a $size x $size PNG: $(file -b "$png")"
done
# Nothing else: no test, benchmark or fuzzer.
extra=$(cd "$usr" && find . -type f | sed 's|^\./||' | sort |
        comm -23 - <(printf '%s\n' "${expected[@]}" | sort))
[[ -z $extra ]] || fail "the package holds files it should not: $extra"

# Hints are allowed; errors and warnings are not.
if ! report=$(desktop-file-validate "$usr/share/applications/$app_id.desktop" 2>&1) ||
   grep -Eq '(error|warning):' <<<"$report"; then
  fail "desktop-file-validate: $report"
fi
appstreamcli validate --no-net "$usr/share/metainfo/$app_id.metainfo.xml" ||
  fail "appstreamcli validate failed"
lintian --fail-on error "$package" ||
  fail "lintian found errors"

# The unpacked programs run from where they were unpacked, without a display.
cli=$usr/bin/visaro-cli
[[ $("$cli" --version) == "visaro-cli $version" ]] || fail "visaro-cli --version: $("$cli" --version)"
[[ $(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$usr/bin/visaro" --version) == "visaro $version" ]] ||
  fail "visaro --version does not answer 'visaro $version'"
"$cli" render --store "$root/tests/store/data/SmallStore.xml" --collection Landscapes \
  --entry "Blue waves" --no-coords --size 64x48 -o "$work/render.png" ||
  fail "the unpacked visaro-cli render failed"
file "$work/render.png" | grep -q "PNG image data, 64 x 48," ||
  fail "the unpacked render did not give a 64 x 48 PNG"

# The manual pages are readable and describe the programs' options.
zcat "$usr/share/man/man1/visaro.1.gz" | grep -q -- 'favorites' ||
  fail "visaro(1) does not describe --favorites"
zcat "$usr/share/man/man1/visaro-cli.1.gz" | grep -q -- 'selection' ||
  fail "visaro-cli(1) does not describe xor --selection"

# The completion offers the commands and the selection names.
completions=$(bash -c '
  source /usr/share/bash-completion/bash_completion
  source "$1"
  offer() {
    COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}; COMPREPLY=()
    _visaro_cli; echo "${COMPREPLY[*]}"
  }
  offer visaro-cli ""
  offer visaro-cli xor --selection ""
' _ "$usr/share/bash-completion/completions/visaro-cli")
[[ $completions == $'animate gallery history info list render xor --help --version\nspecies fitprop tournament localtournament' ]] ||
  fail "the bash completion offers: $completions"

if [[ $failures -ne 0 ]]; then
  echo "package-checks: $failures failed" >&2
  exit 1
fi
echo "package-checks: all passed"
