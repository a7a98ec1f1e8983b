#!/usr/bin/env bash
# Builds the desktop program and starts it. Until the platform's hosts are set in the
# deployment settings it runs in demo mode against the built-in simulator; "--demo" forces it.
# Without a display the window opens under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${CORVANTA_SKIP_INSTALL:-0}" != 1 ]; then
  bash scripts/install-deps.sh
fi
cmake --preset app >/dev/null
cmake --build --preset app -j "$(nproc)" --target main corvanta corvanta-sim
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting the window under Xvfb (xvfb-run)."
  exec xvfb-run -a -s "-screen 0 1280x800x24" build/app/app/main "$@"
fi
exec build/app/app/main "$@"
