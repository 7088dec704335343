#!/usr/bin/env bash
# The answers of both programs to --version and --help, without a display
# (as help2man and a terminal without a desktop ask them), and a bad
# option of the program.
# Usage: CommandLineTest.sh VISARO VISARO_CLI VERSION
set -uo pipefail
visaro=$1 cli=$2 version=$3
failed=0

# expect NAME EXIT-CODE PATTERN COMMAND...: the command's output (stdout and
# stderr) matches the extended regular expression PATTERN.
expect() {
  local name=$1 wanted=$2 pattern=$3
  shift 3
  local output status
  output=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@" 2>&1)
  status=$?
  if [[ $status -ne $wanted ]] || ! grep -Eq -- "$pattern" <<<"$output"; then
    echo "FAILED: $name (exit $status, wanted $wanted; output should match '$pattern'):"
    echo "$output"
    failed=1
  fi
}

expect "visaro --version" 0 "^visaro ${version//./\\.}\$" "$visaro" --version
expect "visaro -v" 0 "^visaro ${version//./\\.}\$" "$visaro" -v
expect "visaro --help names the program plainly" 0 "^Usage: visaro \[options\]" "$visaro" --help
expect "visaro --help has --favorites" 0 "--favorites <FILE>" "$visaro" --help
expect "visaro --help has the favourites rule" 0 "~/.local/share/Visaro" "$visaro" --help
expect "visaro-cli --version" 0 "^visaro-cli ${version//./\\.}\$" "$cli" --version
for option in "--store FILE" "--genotype FILE" "--modify-perlin" "--selection S" "--report FILE"; do
  expect "visaro-cli --help has $option" 0 "$option" "$cli" --help
done
expect "a bad option of visaro is refused" 1 "Unknown option 'no-such-option'" \
  env QT_QPA_PLATFORM=offscreen "$visaro" --no-such-option
expect "an argument of visaro is refused" 1 "unexpected argument 'stray'" \
  env QT_QPA_PLATFORM=offscreen "$visaro" stray
exit $failed
