#!/bin/sh
# Runs the store benchmarks from BUILD_DIR and prints what they are judged by, beside their
# floors: the thread-list rewrite, opening a thread, the log search and saving pages.
set -eu

build_dir=${1:?usage: bench-report.sh BUILD_DIR}
bench="$build_dir/bench/nobaru_bench"
json="$build_dir/bench/thread_list_bench.json"

[ -x "$bench" ] || { echo "bench-report: $bench not built" >&2; exit 1; }

"$bench" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
  --benchmark_out="$json" --benchmark_out_format=json

# The median real time of each run, as "name time unit" lines. The JSON holds one
# object per run with "name" before "real_time" and "time_unit".
medians=$(awk -F': ' '
  /"name":/      { gsub(/[",]/, "", $2); name = $2 }
  /"real_time":/ { gsub(/,/, "", $2); t = $2 }
  /"time_unit":/ { gsub(/[",]/, "", $2); if (name ~ /_median$/) print name, t, $2 }
' "$json")

median() {
  printf '%s\n' "$medians" | awk -v n="$1_median" '$1 == n { print $2; found = 1 } END { if (!found) exit 1 }' ||
    { echo "bench-report: no median for $1 in $json" >&2; exit 1; }
}

rewrite_1m=$(median BM_Rewrite/1048576)
rewrite_8m=$(median BM_Rewrite/8388608)
floor_8m=$(median BM_Floor/8388608)
steps_1m=$(median BM_HandlerSteps/1048576)
steps_8m=$(median BM_HandlerSteps/8388608)

echo
echo "Thread-list rewrite (medians, floor = copy through characters and back):"
awk -v r8="$rewrite_8m" -v f8="$floor_8m" -v r1="$rewrite_1m" 'BEGIN {
  a = r8 / f8; b = r8 / r1
  printf "  8 MiB rewrite / 8 MiB floor : %.2f  (goal <= 4)   %s\n", a, (a <= 4 ? "ok" : "OVER")
  printf "  8 MiB rewrite / 1 MiB rewrite: %.2f  (goal <= 10)  %s\n", b, (b <= 10 ? "ok" : "OVER")
}'
echo "The list command's steps one by one, with the list file's encoding:"
awk -v s8="$steps_8m" -v f8="$floor_8m" -v s1="$steps_1m" 'BEGIN {
  a = s8 / f8; b = s8 / s1
  printf "  8 MiB steps / 8 MiB floor   : %.2f  (goal <= 4)   %s\n", a, (a <= 4 ? "ok" : "OVER")
  printf "  8 MiB steps / 1 MiB steps   : %.2f  (goal <= 10)  %s\n", b, (b <= 10 ? "ok" : "OVER")
}'

open_files=$(median BM_OpenWithFiles)
open_store=$(median BM_OpenWithStore)
read_floor=$(median BM_FileReadFloor)
echo "Opening a thread: the thread store beside the files it replaced (medians, floor = reading one file):"
awk -v s="$open_store" -v f="$open_files" -v r="$read_floor" 'BEGIN {
  printf "  store  : %8.1f us  = %.2f x floor   (a frame is 16667 us: %s)\n", s, s / r, (s < 1667 ? "well under" : "TOO SLOW")
  printf "  files  : %8.1f us  = %.2f x floor\n", f, f / r
  printf "  store / files: %.2f\n", s / f
}'

# The log search and the saving of pages: medians with their labels and counters, one
# "name time label longest_ms bytes_per_1000" line each (a missing field is "-").
saved=$(awk -F': ' '
  function flush() { if (name ~ /_median$/) print name, t, (label == "" ? "-" : label), longest, bytes }
  /"name":/            { if (name != "") flush(); gsub(/[",]/, "", $2); name = $2; t = "-"; label = ""; longest = "-"; bytes = "-" }
  /"real_time":/       { gsub(/,/, "", $2); t = $2 }
  /"label":/           { gsub(/^"|",?$/, "", $2); label = $2 }
  /"longest_ms":/      { gsub(/,/, "", $2); longest = $2 }
  /"bytes_per_1000":/  { gsub(/,/, "", $2); bytes = $2 }
  END { if (name != "") flush() }
' "$json" | grep -E '^BM_(SearchFirstScreen|ScanFloor|SavePage1000|StoreChangeDuringSave|SizePerThousand)/' || true)

echo "Log search over 100,000 comments, to the first screen (medians, floor = a plain scan in memory):"
printf '%s\n' "$saved" | awk '
  $1 ~ /^BM_SearchFirstScreen\// { n = $1; sub(/^BM_SearchFirstScreen\//, "", n); sub(/_median$/, "", n); s[n] = $2; w[n] = $3 }
  $1 ~ /^BM_ScanFloor\//         { n = $1; sub(/^BM_ScanFloor\//, "", n); sub(/_median$/, "", n); f[n] = $2 }
  END {
    for (n = 0; n in s; n++)
      printf "  %6.1f ms  floor %5.1f ms  (goal <= 50 ms)  %-4s  %s\n", s[n], f[n], (s[n] <= 50 ? "ok" : "OVER"), w[n]
  }'
echo "Saving a page of 1,000 comments:"
printf '%s\n' "$saved" | awk '
  $1 == "BM_SavePage1000/0_median" { printf "  work on the saving thread       : %5.1f ms  (goal <= 50 ms)   %s\n", $2, ($2 <= 50 ? "ok" : "OVER") }
  $1 == "BM_SavePage1000/1_median" { printf "  the same page again, unchanged  : %5.1f ms\n", $2 }
  $1 ~ /^BM_StoreChangeDuringSave\/0/ { alone = $4 }
  $1 ~ /^BM_StoreChangeDuringSave\/1/ { during = $4 }
  $1 ~ /^BM_SizePerThousand/ { bytes = $5 }
  END {
    printf "  the window'"'"'s store change, longest wait: %.1f ms during a save, %.1f ms alone  (goal <= 16 ms)   %s\n", during, alone, (during <= 16 ? "ok" : "OVER")
    printf "  size on disk per 1,000 comments saved and indexed: %.0f KB\n", bytes / 1000
  }'
