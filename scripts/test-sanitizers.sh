#!/bin/sh
# Builds the programs and unit tests with AddressSanitizer and
# UndefinedBehaviorSanitizer into build-asan/ (no benchmarks) and runs the
# tests there. Any report fails the run.
set -e
cd "$(dirname "$0")/.."
# Leak reports are left out: Qt, fontconfig and the GL stack keep caches for
# the program's life. The options hold for the build too, which runs the
# asset tools and the test discovery.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQOR_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build build-asan -j2
cd build-asan
# The install and package checks look at files, not at memory: the main build
# runs them (this build keeps the default install prefix).
ctest -j2 --output-on-failure --timeout 900 -E '^packaging[.]'

