#!/bin/sh
# Configures and builds into build/ (two jobs: the machines have two cores).
# The prefix /usr is what the Debian packages (cpack) install to.
set -e
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr "$@" >/dev/null
cmake --build build -j2
