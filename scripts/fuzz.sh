#!/usr/bin/env bash
# Runs every target of a fuzz build (make fuzz / make test):
#   scripts/fuzz.sh BUILD_DIR seconds N   each target for N seconds, a new random seed each run
#   scripts/fuzz.sh BUILD_DIR runs N      each target for its seeds and N more inputs, always
#                                         the same ones, so a smoke in `make test` cannot pass
#                                         on one run and fail on the next: a fixed seed, no
#                                         inputs kept from earlier runs, and no mutations
#                                         from compared values (-use_cmp=0: these bring in
#                                         addresses and the random names of temporary files)
# Every fuzz/fuzz_<name> of the build is run, with fuzz/corpus/<name>/ as its seeds when
# that folder exists. New inputs collect in BUILD_DIR/fuzz-corpus/<name>/ (seconds mode),
# a failing input in BUILD_DIR/fuzz-artifacts/; the seeds in fuzz/corpus/ are only read.
set -euo pipefail
build=$1 mode=$2 n=$3
src=$(cd "$(dirname "$0")/.." && pwd)
case $mode in
  seconds) options=(-max_total_time="$n") keep=fuzz-corpus ;;
  runs) options=(-runs="$n" -seed=1 -use_cmp=0) keep=fuzz-smoke ;;
  *) echo "usage: $0 BUILD_DIR seconds|runs N" >&2; exit 2 ;;
esac
mkdir -p "$build/fuzz-artifacts"
status=0
found=0
for exe in "$build"/fuzz/fuzz_*; do
  [ -f "$exe" ] && [ -x "$exe" ] || continue
  found=$((found + 1))
  name=${exe##*/fuzz_}
  work=$build/$keep/$name
  log=$build/fuzz-$name.log
  [ "$mode" = runs ] && rm -rf "$work"
  mkdir -p "$work"
  seeds=()
  [ -d "$src/fuzz/corpus/$name" ] && seeds=("$src/fuzz/corpus/$name")
  if "$exe" "${options[@]}" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$build/fuzz-artifacts/$name-" "$work" "${seeds[@]}" \
      >"$log" 2>&1; then
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    printf '%-16s ok  %10s execs\n' "$name" "${execs:-?}"
  else
    printf '%-16s FAILED (see %s)\n' "$name" "$log"
    tail -n 40 "$log"
    status=1
  fi
done
if [ "$found" -eq 0 ]; then
  echo "no fuzz targets in $build/fuzz" >&2
  exit 1
fi
exit $status
