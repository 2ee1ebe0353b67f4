#!/bin/sh
# Builds, starts the bundled server on 127.0.0.1 (game port 7080, web port
# 8080, its data in run/) and then the desktop client against it. The
# client's own settings ("qor.ini") stay where the client keeps them.
set -e
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/build.sh
BIN=build/bin
if [ ! -x "$BIN/qor" ]; then
  echo "run.sh: $BIN/qor was not built; see the build output above." >&2
  exit 1
fi
if [ ! -x "$BIN/qor-server" ]; then
  echo "run.sh: the bundled server $BIN/qor-server is not built yet." >&2
  echo "        Start a game server of your own and run: $BIN/qor --web-host HOST:PORT" >&2
  exit 1
fi
mkdir -p run
( cd run && exec ../$BIN/qor-server ) &
SERVER=$!
trap 'kill $SERVER 2>/dev/null' EXIT INT TERM
sleep 1
if ! kill -0 $SERVER 2>/dev/null; then
  echo "run.sh: qor-server stopped at start-up (see its messages above)." >&2
  exit 1
fi
"$BIN/qor" --web-host 127.0.0.1:8080
