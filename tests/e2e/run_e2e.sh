#!/usr/bin/env bash
# Runs the end-to-end tests. A test that fails is run once more on its own: real windows,
# WebKit's sandboxed processes and a shared machine now and then lose a page load that
# nothing of ours asked to lose. Whatever failed the first time is listed at the end, so a
# test that fails now and then is seen; a test that fails twice fails the run.
set -uo pipefail
binary="$1"
shift
log="$(mktemp)"
trap 'rm -f "$log"' EXIT

"$binary" "$@" 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
[ "$status" -eq 0 ] && exit 0

failed=$(sed -n 's/^\[  FAILED  \] \([A-Za-z0-9_/.]*\).*/\1/p' "$log" | grep '\.' | sort -u | paste -sd: -)
if [ -z "$failed" ]; then
  echo "end-to-end tests: the run ended with status $status and named no failed test"
  exit "$status"
fi
echo
echo "end-to-end tests that failed, run once more on their own: ${failed//:/ }"
"$binary" "$@" --gtest_filter="$failed"
again=$?
echo
if [ "$again" -eq 0 ]; then
  echo "end-to-end tests: passed when run again (failed the first time): ${failed//:/ }"
else
  echo "end-to-end tests: failed again: ${failed//:/ }"
fi
exit "$again"
