#!/usr/bin/env bash
# The client's window side by side with a bare window (bench/bare_window.cpp) that holds two
# web views loading the same two pages. Runs both interleaved (ABBA) under one virtual display
# against nobaru-board, drops the first pair, and prints min / median / max of each figure
# and the ratio of the medians.
#
#   bench/window_bench.sh BUILD_DIR [PAIRS]      (PAIRS >= 7, default 8)
#
# The client is read through its trace (NOBARU_TRACE) and driven by SIGUSR2, which with the
# trace on runs one round of list -> first thread (and its comment form) -> back. The round is
# timed step by step three ways: the first after start (a run of its own), rounds run back to
# back, and rounds that each begin after a reader's pause. A list and a comment form are local
# files, which WebKit shows in a web process of their own: their floor is the bare window's
# web page -> local file step (--file, run by SIGHUP: WebKit's script engine holds SIGUSR1),
# first after start and then a second apart. Last, one long session of the client alone:
# WINDOW_BENCH_SESSION rounds back to back (default 200; 0 for none), its longest loop gaps
# named. WINDOW_BENCH_MIN_PAIRS=0 with PAIRS 0 runs the session only.
set -euo pipefail

build=$(cd "${1:?usage: window_bench.sh BUILD_DIR [PAIRS]}" && pwd)
pairs=${2:-8}
rounds=10
paced=3  # rounds after a pause of $pause s
pause=3
first_after=5  # the first round, this many seconds after both panes have loaded
session=${WINDOW_BENCH_SESSION:-200}  # rounds of one long session, back to back (0: none)
file_steps=4  # the bare window's web page -> local file steps per run: the first, then more
file_look=1  # s before each later one: the client's comment forms come about a second apart
client=${WINDOW_BENCH_CLIENT:-"$build/src/app/nobaru"}  # another build of the client, to compare
bare="$build/bench/bare_window"
board_bin="$build/local_board/nobaru-board"
for f in "$client" "$bare" "$board_bin"; do
  [ -x "$f" ] || { echo "window-bench: $f not built" >&2; exit 1; }
done
((pairs >= ${WINDOW_BENCH_MIN_PAIRS:-7})) || { echo "window-bench: at least 7 pairs" >&2; exit 2; }

# One session bus for the whole run, as a desktop has.
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  exec dbus-run-session -- "$0" "$@"
fi

work=$(mktemp -d /tmp/nobaru-window-bench-XXXXXX)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  if [ -n "${WINDOW_BENCH_KEEP:-}" ]; then echo "window-bench: traces kept in $work" >&2; else rm -rf "$work"; fi
}
trap cleanup EXIT

# The bare window's local page: a list page's size and shape (22 comments, each a link and a line).
mkdir "$work/floor"
{
  printf '<html><head><meta charset="utf-8"></head>\n<div class="list">\n<p>2026/12/07 ～ 2026/12/14　22件</p>\n'
  for i in $(seq 22); do
    printf '<p>●[%06d-%d] <a href="http://127.0.0.1/kunedo/%06d_%d.html" >スレッド %d</a>　名前　2026/12/14 %02d:%02d:00</small><br>\n' \
      $((12000 + i)) $((i % 7 + 1)) $((12000 + i)) $((i % 7 + 1)) "$i" $((i % 24)) "$i"
    printf 'コメントの一行目、ほどほどの長さのもの。</p>\n'
  done
  printf '</div>\n</html>\n'
} >"$work/floor/list.htm"

# One virtual display for every run.
exec 5>"$work/display"
Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(head -n1 "$work/display")"
export GDK_BACKEND=x11

# The board on free ports; its switches may need --test-hooks.
board_args=(--port 0)
if "$board_bin" --help 2>&1 | grep -q -- --test-hooks; then board_args+=(--test-hooks); fi
"$board_bin" "${board_args[@]}" >"$work/board.out" 2>&1 &
pids+=($!)
for _ in $(seq 200); do grep -q '^sites ' "$work/board.out" && break; sleep 0.05; done
board_url=$(awk '$1 == "board" { print $2 }' "$work/board.out")
sites_url=$(awk '$1 == "sites" { print $2 }' "$work/board.out")
[ -n "$sites_url" ] || { echo "window-bench: the board did not start" >&2; cat "$work/board.out" >&2; exit 1; }
sites_port=${sites_url##*:}
sites_port=${sites_port%/}
export NOBARU_BOARD_BASE_URL="$board_url"
export NOBARU_HOME_SITE_BASE_URL="${sites_url}home/"
export NOBARU_HELP_SITE_BASE_URL="${sites_url}help/"
export NOBARU_SEARCH_HELP_BASE_URL="${sites_url}searchhelp/"
export NOBARU_RADIO_SITE_URL="${sites_url}radio/"
export NOBARU_SHOW_SITE_URL="${sites_url}show/"
export NOBARU_LIVE_CAM_DIRECTORY_URL="${sites_url}system/mrcamlink/index.cgi?action=listview&cate=8_2"

control() {  # a GET of a control address on the sites origin, without curl
  exec 6<>"/dev/tcp/127.0.0.1/$sites_port"
  printf 'GET /control/%s HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n' "$1" >&6
  cat <&6 >/dev/null
  exec 6<&-
}

# Waits until the trace holds at least N lines matching PATTERN (awk regex).
wait_trace() {
  local trace=$1 pattern=$2 n=${3:-1} limit=${4:-60}
  local deadline=$((SECONDS + limit))
  while ((SECONDS < deadline)); do
    if [ -f "$trace" ] && (($(awk -v p="$pattern" '$0 ~ p { c++ } END { print c + 0 }' "$trace") >= n)); then
      return 0
    fi
    sleep 0.02
  done
  echo "window-bench: timed out waiting for '$pattern' in $trace" >&2
  return 1
}

# A process and all its descendants (the web processes), one pid a line.
tree_pids() {
  local root=$1
  local all
  all=$(for s in /proc/[0-9]*/stat; do
    # The name may hold spaces: the parent is the second field after the last ")".
    line=$(cat "$s" 2>/dev/null) || continue
    pid=${s#/proc/}
    pid=${pid%/stat}
    rest=${line##*) }
    set -- $rest
    echo "$pid $2"
  done)
  awk -v root="$root" '{ parent[$1] = $2 } END {
    want[root] = 1; changed = 1
    while (changed) { changed = 0
      for (p in parent) if (!(p in want) && (parent[p] in want)) { want[p] = 1; changed = 1 } }
    for (p in want) print p }' <<<"$all"
}

pss_of() { awk '/^Pss:/ { print $2 + 0; found = 1 } END { if (!found) print 0 }' "/proc/$1/smaps_rollup" 2>/dev/null || echo 0; }

# PSS and private memory (KiB) of a process and all its descendants.
tree_memory() {
  local pss=0 priv=0 p a b
  for p in $(tree_pids "$1"); do
    read -r a b < <(awk '/^Pss:/ { pss = $2 } /^Private_(Clean|Dirty|Hugetlb):/ { pr += $2 }
      END { print pss + 0, pr + 0 }' "/proc/$p/smaps_rollup" 2>/dev/null || echo "0 0")
    pss=$((pss + a))
    priv=$((priv + b))
  done
  echo "$pss $priv"
}

# The same tree's PSS (MiB) by kind of process: "window W, web processes X (n), network N, sandbox S".
tree_memory_by_kind() {
  local p
  for p in $(tree_pids "$1"); do
    echo "$(cat "/proc/$p/comm" 2>/dev/null || echo gone) $(pss_of "$p")"
  done | awk -v root="$(cat "/proc/$1/comm" 2>/dev/null)" '
    $1 == root { w += $2; next }
    $1 ~ /^WebKitWebProc/ { web += $2; n++; next }
    $1 ~ /^WebKitNetwork/ { net += $2; next }
    { other += $2 }
    END { printf "window %.0f, web processes %.0f (%d), network %.0f, sandbox and proxies %.0f",
      w / 1024, web / 1024, n, net / 1024, other / 1024 }'
}

# Time from launch to both panes finished, in ms: the time before main() from the wall
# clock, the rest from the trace's monotonic clock.
startup_ms() {
  local trace=$1 launched_us=$2
  awk -v launched="$launched_us" '
    $2 == "start" && !s { s = $1; wall = $3 }
    $2 == "finished" && ($3 == "WB1" || $3 == "WB2") && !(($3) in f) { f[$3] = $1 }
    END { last = (f["WB1"] > f["WB2"] ? f["WB1"] : f["WB2"])
          printf "%.1f\n", ((wall - launched) + (last - s)) / 1000 }' "$trace"
}

gap_ms() {  # the longest gap of a phase, in ms (the first such phase)
  awk -v p="$2" '$2 == "gap" && $3 == p { printf "%.1f\n", $4 / 1000; exit }' "$1"
}

median_of() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

now_us() { local t=$EPOCHREALTIME; echo "${t/./}"; }

declare -A results  # results[figure.side] = values, one per line

record() { results[$1.$2]+="$3"$'\n'; }

run_bare() {
  local n=$1 keep=$2 trace="$work/bare-$n.trace"
  local launched
  launched=$(now_us)
  NOBARU_TRACE="$trace" "$bare" --hold --file "$work/floor/list.htm" \
    "${NOBARU_HELP_SITE_BASE_URL}index.htm" "${NOBARU_HELP_SITE_BASE_URL}index2.htm" >/dev/null 2>&1 &
  local pid=$!
  pids+=($pid)
  wait_trace "$trace" '^[0-9]+ finished WB1' && wait_trace "$trace" '^[0-9]+ finished WB2'
  sleep 2
  local mem_start
  mem_start=$(tree_memory "$pid")
  # The same idle span as the client's board wait.
  kill -USR2 "$pid"
  sleep 3
  kill -USR2 "$pid"
  wait_trace "$trace" '^[0-9]+ gap wait '
  local mem_end
  mem_end=$(tree_memory "$pid")
  # WB1 to the local file and back: the first some 6 s after start, near the client's first list.
  # Clicked the moment the web page is back, WebKit's launch overlaps the last one's ending
  # and runs some 100-150 ms slower than at a reader's pace.
  local i
  for ((i = 1; i <= file_steps; i++)); do
    if ((i > 1)); then sleep "$file_look"; fi
    kill -HUP "$pid"
    wait_trace "$trace" ' file-round-done$' "$i"
  done
  kill -TERM "$pid"
  wait "$pid" 2>/dev/null || true
  if ((keep)); then
    file_steps_of "$trace"
    record startup bare "$(startup_ms "$trace" "$launched")"
    record pss_start bare "${mem_start% *}"
    record priv_start bare "${mem_start#* }"
    record pss_rounds bare "${mem_end% *}"
    record priv_rounds bare "${mem_end#* }"
    record gap_wait bare "$(gap_ms "$trace" wait)"
  fi
}

# The bare window's web page -> local file steps (click -> finished) and their longest loop
# gaps: "file.shown|gap.first", and "file.shown|gap.later" of the others (the median of the
# steps; the largest gap, as the client's rounds).
file_steps_of() {
  local trace=$1
  awk '$2 == "file-click" { c = $1 } $2 == "file-shown" { print "shown", ($1 - c) / 1000 }
    $2 == "gap" && $3 == "file" { print "gap", $4 / 1000 }' "$trace" >"$work/file-steps"
  local what
  for what in shown gap; do
    record "file.$what.first" bare "$(awk -v w=$what '$1 == w { print $2; exit }' "$work/file-steps")"
  done
  record file.shown.later bare "$(awk '$1 == "shown" && ++n > 1 { print $2 }' "$work/file-steps" | median_of)"
  record file.gap.later bare "$(awk '$1 == "gap" && ++n > 1 { print $2 }' "$work/file-steps" | sort -n | tail -n1)"
  rm -f "$work/file-steps"
}

# The board's own answer time for ADDRESS (ms, median of 5 GETs made from here): the floor of
# a step whose page is a thread page.
board_answer_ms() {
  local address=$1 rest host port path i t0 t1
  rest=${address#http://}
  host=${rest%%/*}
  path=/${rest#*/}
  port=${host##*:}
  for i in 1 2 3 4 5; do
    t0=$(now_us)
    exec 6<>"/dev/tcp/127.0.0.1/$port"
    printf 'GET %s HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n' "$path" >&6
    cat <&6 >/dev/null
    exec 6<&-
    t1=$(now_us)
    echo $(((t1 - t0) / 1000))
  done | median_of
}

# Rounds FIRST..LAST of a trace (counted by their list clicks), each step of a round: click ->
# shown, and the longest loop gap from the click until shown. Recorded as medians (the gap:
# the largest) under "STEP.shown|gap SUFFIX", with the floors "list.fetch" (the list's own
# fetch) and "thread.fetch" (the board's answer for the thread page).
round_steps() {
  local trace=$1 first=$2 last=$3 suffix=$4
  awk -v a="$first" -v b="$last" -v out="$work/steps" '
    function put(step, what, v) { print step, what, v > out }
    $2 == "list-click" { k++; lc = $1; listed = 0; back = 0 }
    k < a || k > b { next }
    $2 == "fetch-start" { fs = $1 } $2 == "fetched" { put("list", "fetch", ($1 - fs) / 1000) }
    $2 == "list-shown" && !listed { listed = 1; put("list", "shown", ($1 - lc) / 1000); next }
    $2 == "thread-click" { tc = $1 }
    $2 == "thread-shown" { put("thread", "shown", ($1 - tc) / 1000) }
    $2 == "form-shown" { put("form", "shown", ($1 - tc) / 1000) }
    $2 == "back-click" { bc = $1; back = 1 }
    $2 == "list-shown" && back == 1 { back = 2; put("back", "shown", ($1 - bc) / 1000) }
    $2 == "gap" {
      if ($3 == "list-fetch" || $3 == "list-commit") put("list", "gap", $4 / 1000)
      if ($3 == "thread") { put("thread", "gap", $4 / 1000); put("form", "gap", $4 / 1000) }
      if ($3 == "form") put("form", "gap", $4 / 1000)
      if ($3 == "back") put("back", "gap", $4 / 1000)
    }' "$trace"
  local step
  for step in list thread form back; do
    record "$step.shown$suffix" client "$(awk -v s=$step '$1 == s && $2 == "shown" { print $3 }' "$work/steps" | median_of)"
    # The gap of a step: the largest of its phases per round, then the largest of the rounds.
    record "$step.gap$suffix" client "$(awk -v s=$step '$1 == s && $2 == "gap" { print $3 }' "$work/steps" | sort -n | tail -n1)"
  done
  record "list.fetch$suffix" client "$(awk '$1 == "list" && $2 == "fetch" { print $3 }' "$work/steps" | median_of)"
  rm -f "$work/steps"
  local thread
  thread=$(awk '$2 == "thread-click" { print $3; exit }' "$trace")
  [ -n "$thread" ] && record "thread.fetch$suffix" client "$(board_answer_ms "$thread")"
}

# Starts the client with its trace in $work/NAME.trace and its folder $work/NAME/, waits until
# both panes have loaded, and leaves its pid in client_pid.
start_client() {
  local name=$1
  mkdir -p "$work/$name/"
  NOBARU_TRACE="$work/$name.trace" "$client" --dir "$work/$name/" >/dev/null 2>"$work/$name.err" &
  client_pid=$!
  pids+=($client_pid)
  wait_trace "$work/$name.trace" '^[0-9]+ finished WB1' &&
    wait_trace "$work/$name.trace" '^[0-9]+ finished WB2'
}

round() {  # PID TRACE N [LIMIT s]: runs the N-th round and waits for its end
  kill -USR2 "$1"
  wait_trace "$2" ' round-done$' "$3" "${4:-60}"
}

run_client() {
  local n=$1 keep=$2 trace="$work/client-$n.trace"
  local launched
  launched=$(now_us)
  start_client "client-$n"
  local pid=$client_pid
  sleep 2
  local mem_start
  mem_start=$(tree_memory "$pid")
  # A list while the board holds the second half of its answer for 3 s.
  control "status?code=stall"
  kill -USR2 "$pid"
  sleep 3
  control "status?code=ok"
  wait_trace "$trace" ' round-done$' 1
  local i
  for ((i = 2; i <= rounds + 1; i++)); do round "$pid" "$trace" "$i"; done
  sleep 2
  local mem_end
  mem_end=$(tree_memory "$pid")
  for ((; i <= rounds + 1 + paced; i++)); do
    sleep "$pause"
    round "$pid" "$trace" "$i"
  done
  kill -TERM "$pid"
  wait "$pid" 2>/dev/null || true
  if ((keep)); then
    record startup client "$(startup_ms "$trace" "$launched")"
    record pss_start client "${mem_start% *}"
    record priv_start client "${mem_start#* }"
    record pss_rounds client "${mem_end% *}"
    record priv_rounds client "${mem_end#* }"
    record gap_wait client "$(gap_ms "$trace" list-fetch)"
    round_steps "$trace" 2 $((rounds + 1)) ""
    round_steps "$trace" $((rounds + 2)) $((rounds + 1 + paced)) _paced
  fi
}

# The first list after start, as a reader asks for it some seconds after opening the window.
run_first_list() {
  local n=$1 keep=$2 trace="$work/first-$n.trace"
  start_client "first-$n"
  local pid=$client_pid
  sleep "$first_after"
  round "$pid" "$trace" 1
  kill -TERM "$pid"
  wait "$pid" 2>/dev/null || true
  if ((keep)); then round_steps "$trace" 1 1 _first; fi
}

# One long session of the client alone: SESSION rounds back to back. Its longest loop gaps,
# each named by the client's trace with what it did last before it, and its memory after
# ten rounds and at the end.
run_session() {
  local trace="$work/session.trace"
  start_client session
  local pid=$client_pid
  sleep 2
  local i mem_ten="" kinds_ten=""
  for ((i = 1; i <= session; i++)); do
    round "$pid" "$trace" "$i" 120
    if ((i == 10)); then
      sleep 2
      mem_ten=$(tree_memory "$pid")
      kinds_ten=$(tree_memory_by_kind "$pid")
    fi
  done
  sleep 2
  local mem_end kinds_end
  mem_end=$(tree_memory "$pid")
  kinds_end=$(tree_memory_by_kind "$pid")
  kill -TERM "$pid"
  wait "$pid" 2>/dev/null || true
  session_report "$trace" "${mem_ten% *}" "${mem_end% *}"
  echo "    after 10: $kinds_ten"
  echo "    at the end: $kinds_end"
}

session_report() {  # TRACE PSS-after-ten PSS-at-end (KiB)
  local trace=$1
  echo
  echo "One session of $session rounds back to back (the client alone):"
  # Every phase after start-up: the start-up's own loop gaps are the window being built.
  awk '$2 == "gap" && $3 != "start" { if ($4 > m) { m = $4; p = $3 } }
    END { printf "  longest loop gap after start-up: %.1f ms, in \"%s\"  (goal <= 100)   %s\n", m / 1000, p,
      (m <= 100000 ? "ok" : "OVER") }' "$trace"
  awk '$2 == "stall" && $4 != "start" { n++; if ($3 > 100000) o++ }
    END { printf "  loop gaps of 50 ms or more: %d, over 100 ms: %d\n", n + 0, o + 0 }' "$trace"
  echo "  the longest, each with the phase and what the client did last before it:"
  awk '$2 == "stall" && $4 != "start" { ms = $3 / 1000; $1 = $2 = $3 = ""; sub(/^ +/, ""); printf "%9.1f ms  %s\n", ms, $0 }' "$trace" |
    sort -rn | head -n 8 | cut -c1-150 | sed 's/^/  /'
  awk -v a="$2" -v b="$3" -v n="$session" 'BEGIN {
    printf "  PSS after 10 rounds %.0f MiB, after %d: %.0f MiB (%+.1f %%)\n", a / 1024, n, b / 1024, (b - a) * 100 / a }'
}

if ((pairs == 0)); then
  run_session
  exit 0
fi

echo "Window benchmark: $pairs pairs (ABBA, the first dropped), $rounds rounds each" >&2
for ((n = 0; n < pairs; n++)); do
  keep=$((n > 0))
  if ((n % 2 == 0)); then
    run_client "$n" "$keep"
    run_bare "$n" "$keep"
  else
    run_bare "$n" "$keep"
    run_client "$n" "$keep"
  fi
  run_first_list "$n" "$keep"
  echo "  pair $((n + 1)) of $pairs done" >&2
done

stats() {  # min median max of the lines on stdin
  sort -n | awk '{ v[NR] = $1 } END {
    m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%9.1f %9.1f %9.1f", v[1], m, v[NR] }'
}
med() { printf '%s' "${results[$1]}" | median_of; }

row() {  # label figure unit scale goal
  local label=$1 fig=$2 unit=$3 scale=$4 goal=$5
  local c b
  c=$(printf '%s' "${results[$fig.client]}" | awk -v s="$scale" '{ print $1 / s }' | stats)
  b=$(printf '%s' "${results[$fig.bare]}" | awk -v s="$scale" '{ print $1 / s }' | stats)
  awk -v l="$label" -v u="$unit" -v c="$c" -v b="$b" -v cm="$(med "$fig.client")" \
    -v bm="$(med "$fig.bare")" -v g="$goal" 'BEGIN {
    r = (bm > 0 ? cm / bm : 0)
    printf "  %-32s %-4s client %s | bare %s | ratio %5.2f", l, u, c, b, r
    if (g != "") printf "  (goal <= %s) %s", g, (r <= g ? "ok" : "OVER")
    printf "\n" }'
}

echo
echo "The window beside a bare window (min / median / max of $((pairs - 1)) runs each):"
row "start-up to both panes loaded" startup ms 1 0.85
row "PSS of the tree after start" pss_start MiB 1024 0.60
row "private of the tree after start" priv_start MiB 1024 ""
row "PSS after $rounds list rounds" pss_rounds MiB 1024 1.00
row "private after $rounds list rounds" priv_rounds MiB 1024 ""
row "longest loop gap, 3 s board wait" gap_wait ms 1 ""
# The round's steps have no bare counterpart: their floor is the board's own answer time (the
# list's fetch; for the thread and its form, a GET of the thread page from here).
step_row() {  # label step floor suffix
  local shown fetch gap
  shown=$(printf '%s' "${results[$2.shown$4.client]}" | stats)
  fetch=$(printf '%s' "${results[$3.fetch$4.client]}" | stats)
  gap=$(printf '%s' "${results[$2.gap$4.client]}" | stats)
  awk -v l="$1" -v s="$shown" -v f="$fetch" -v g="$gap" -v sm="$(med "$2.shown$4.client")" \
    -v fm="$(med "$3.fetch$4.client")" -v gm="$(med "$2.gap$4.client")" 'BEGIN {
    printf "  %-24s click -> shown %s | fetch %s | over %6.1f (goal <= 60) %-4s | loop gap %s (goal <= 50) %s\n",
      l, s, f, sm - fm, (sm - fm <= 60 ? "ok" : "OVER"), g, (gm <= 50 ? "ok" : "OVER") }'
}
round_rows() {  # heading suffix
  echo "  $1"
  step_row "リスト" list list "$2"
  step_row "a thread from the list" thread thread "$2"
  step_row "its comment form (WB2)" form thread "$2"
  step_row "戻る to the list" back list "$2"
}
echo
echo "A reader's round, each step beside the board's answer (ms; min / median / max of $((pairs - 1)) runs;"
echo "loop gap: the longest of the step):"
round_rows "the first round, ${first_after} s after start (WebKit has started no web process for a local page yet):" _first
round_rows "rounds back to back, each as soon as the previous one ended:" ""
round_rows "rounds after a ${pause} s pause each:" _paced
# A local page after a web page beside the bare window's same step: the floor of the first list
# and of every comment form (its click is the thread's, so it holds the thread's fetch too).
floor_row() {  # label step suffix bare-figure (first|later)
  local c b cg bg
  c=$(printf '%s' "${results[$2.shown$3.client]}" | stats)
  b=$(printf '%s' "${results[file.shown.$4.bare]}" | stats)
  cg=$(printf '%s' "${results[$2.gap$3.client]}" | stats)
  bg=$(printf '%s' "${results[file.gap.$4.bare]}" | stats)
  awk -v l="$1" -v c="$c" -v b="$b" -v cg="$cg" -v bg="$bg" -v cm="$(med "$2.shown$3.client")" \
    -v bm="$(med "file.shown.$4.bare")" 'BEGIN {
    printf "  %-30s client %s | bare %s | ratio %5.2f | over %6.1f (goal <= floor + 60) %-4s | loop gap client %s | bare %s\n",
      l, c, b, (bm > 0 ? cm / bm : 0), cm - bm, (cm - bm <= 60 ? "ok" : "OVER"), cg, bg }'
}
echo
echo "A local page after a web page, beside the bare window's web page -> local file step (ms; min / median /"
echo "max of $((pairs - 1)) runs; the bare's first step after its memory readings, some 6 s after start, the later ones ${file_look} s apart):"
floor_row "リスト, first round" list _first first
floor_row "its comment form, first round" form _first later
floor_row "comment form, back to back" form "" later
floor_row "comment form, after a pause" form _paced later
size_of() { if [ -f "$1" ]; then wc -c <"$1"; else echo "?"; fi; }
last="$work/client-$((pairs - 1))"
echo "  (bytes: the bare window's page $(size_of "$work/floor/list.htm"), the client's list $(size_of "$last/wb1.htm")," \
  "its comment form $(size_of "$last/comment.htm"))"
echo "A local page shown after a board page (the first list, every comment form) waits for a new web process:"
echo "with its sandbox on, WebKit neither hands out the spare process it starts nor keeps a local page's process"
echo "for the next one, and the launch runs from the window's own loop."

if ((session > 0)); then
  echo "A session of $session rounds" >&2
  run_session
fi
