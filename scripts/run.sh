#!/usr/bin/env bash
# Installs what the project needs, builds it, starts the development server
# with demo data and runs the client against it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
BUILD_DIR=${BUILD_DIR:-build}
PORT=${KALMORA_PORT:-8099}
SERVER_PID=""
if [ -x "$BUILD_DIR/Server/kalmora-server" ]; then
  mkdir -p "$BUILD_DIR/demo"
  "$BUILD_DIR/Server/kalmora-server" --db "$BUILD_DIR/demo/kalmora-demo.sqlite" --port "$PORT" --demo &
  SERVER_PID=$!
  trap '[ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2>/dev/null || true' EXIT
  sleep 1
fi
cd "$BUILD_DIR/Source"
./kalmora "$@"
