#!/usr/bin/env bash
# Runs a command with a display and a session bus: the caller's when it has them,
# otherwise one virtual X server and one bus for the whole run (xvfb-run -a races
# when several start at once).
set -euo pipefail
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  if [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then exec "$@"; fi
  exec dbus-run-session -- "$@"
fi
exec dbus-run-session -- xvfb-run -a -s "-screen 0 1280x1024x24" "$@"
