#!/bin/sh
# Installs what is needed, builds everything and runs every test.
set -e
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/build.sh
cd build
ctest -j2 --output-on-failure --timeout 300
