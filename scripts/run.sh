#!/bin/sh
# Builds, starts the bundled server on 127.0.0.1 and then the desktop client.
set -e
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/build.sh
BIN=build/bin
if [ ! -x "$BIN/qor-server" ] || [ ! -x "$BIN/qor" ]; then
  echo "not yet built: the bundled server and the desktop client are still missing" >&2
  exit 1
fi
mkdir -p run
( cd run && exec ../$BIN/qor-server ) &
SERVER=$!
trap 'kill $SERVER 2>/dev/null' EXIT INT TERM
sleep 1
"$BIN/qor" --web-host 127.0.0.1:8080
