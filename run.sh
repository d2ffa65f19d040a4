#!/usr/bin/env bash
# Sets up, builds and starts the terminal; under Xvfb when there is no display.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/setup
cmake --preset default
cmake --build --preset default -j "$(nproc)" --target Vantora

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1600x1000x24" ./build/bin/Vantora "$@"
fi
exec ./build/bin/Vantora "$@"
