#!/usr/bin/env bash
# Runs the main window's end-to-end tests ROUNDS times (default 20) while two busy loops
# take the CPU, the load under which navigation races show; prints how many rounds
# passed and exits non-zero unless all did. Not part of `make test`: it takes minutes.
#   scripts/stress-main-window.sh [BUILD_DIR] [ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
rounds=${2:-20}
tests="$build/tests/e2e/nobaru_e2e_tests"
[ -x "$tests" ] || { echo "stress-main-window: $tests not built" >&2; exit 1; }
case $rounds in '' | *[!0-9]*) echo "stress-main-window: ROUNDS must be a number" >&2; exit 2 ;; esac

# One display for all rounds.
if [ -z "${NOBARU_STRESS_INNER:-}" ]; then
  NOBARU_STRESS_INNER=1 exec ./scripts/with-display.sh "$0" "$build" "$rounds"
fi

busy=()
stop_busy() {
  for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${busy[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap stop_busy EXIT
trap 'exit 130' INT TERM
for _ in 1 2; do
  sh -c 'while :; do :; done' &
  busy+=("$!")
done

logs=$(mktemp -d "${TMPDIR:-/tmp}/nobaru-stress-XXXXXX")
passed=0
for round in $(seq "$rounds"); do
  log="$logs/round-$round.log"
  # Every wait in the tests is bounded; the timeout only catches a wedged process.
  if timeout --kill-after=10 600 "$tests" --gtest_filter='MainWindow.*' >"$log" 2>&1; then
    passed=$((passed + 1))
    echo "round $round: passed"
    rm -f "$log"
  else
    echo "round $round: FAILED (log: $log)"
    grep -E '^\[  FAILED  \]|Failure$' "$log" | sort -u | sed 's/^/  /' || true
  fi
done

echo "MainWindow.* under two busy loops: $passed of $rounds rounds passed"
if [ "$passed" -ne "$rounds" ]; then exit 1; fi
rmdir "$logs" 2>/dev/null || true
