#!/usr/bin/env bash
# Starts the local board (unless something already answers on its port), then the
# client; stops the board again when the client exits.
set -euo pipefail
build=${1:-build}
shift || true
port=${NOBARU_BOARD_PORT:-8931}
data=${NOBARU_BOARD_DATA:-${XDG_DATA_HOME:-$HOME/.local/share}/nobaru-board}

answers() { (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; }

if ! answers; then
  mkdir -p "$data"
  "$build/local_board/nobaru-board" --port "$port" --data "$data" >/dev/null &
  board=$!
  trap 'kill "$board" 2>/dev/null || true; wait "$board" 2>/dev/null || true' EXIT
  for _ in $(seq 100); do
    answers && break
    kill -0 "$board" 2>/dev/null || { echo "nobaru-board did not start" >&2; exit 1; }
    sleep 0.1
  done
fi
"$build/src/app/nobaru" "$@"
