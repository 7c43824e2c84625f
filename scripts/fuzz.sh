#!/usr/bin/env bash
# Runs every target of a fuzz build (make fuzz / make test):
#   scripts/fuzz.sh BUILD_DIR seconds N   each target for N seconds
#   scripts/fuzz.sh BUILD_DIR runs N      each target for its seeds and N more inputs
# New inputs collect in BUILD_DIR/fuzz-corpus/<name>/, a failing input in
# BUILD_DIR/fuzz-artifacts/; the seeds in fuzz/corpus/ are only read.
set -euo pipefail
build=$1 mode=$2 n=$3
src=$(cd "$(dirname "$0")/.." && pwd)
case $mode in
  seconds) limit=-max_total_time=$n ;;
  runs) limit=-runs=$n ;;
  *) echo "usage: $0 BUILD_DIR seconds|runs N" >&2; exit 2 ;;
esac
mkdir -p "$build/fuzz-artifacts"
status=0
for exe in "$build"/fuzz/fuzz_*; do
  [ -f "$exe" ] && [ -x "$exe" ] || continue
  name=${exe##*/fuzz_}
  work=$build/fuzz-corpus/$name
  log=$build/fuzz-$name.log
  mkdir -p "$work"
  if "$exe" "$limit" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$build/fuzz-artifacts/$name-" "$work" "$src/fuzz/corpus/$name" \
      >"$log" 2>&1; then
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    printf '%-16s ok  %10s execs\n' "$name" "${execs:-?}"
  else
    printf '%-16s FAILED (see %s)\n' "$name" "$log"
    tail -n 40 "$log"
    status=1
  fi
done
exit $status
