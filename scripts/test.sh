#!/bin/sh
# Installs what is needed, builds everything and runs every test, then the
# tests again under the sanitizers and each fuzzer for a minute.
set -e
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/build.sh
(cd build && ctest -j2 --output-on-failure --timeout 300)
# The same tests under the address and undefined-behaviour sanitizers, then
# every fuzzer for a minute.
./scripts/test-sanitizers.sh
./scripts/fuzz.sh 60
