#!/bin/sh
# Builds the libFuzzer targets with clang into build-fuzz/ and runs each one
# for SECONDS (default 60) from its committed seed corpus. A finding stops
# the run with the target's exit code; the crashing input is in build-fuzz/.
#   ./scripts/fuzz.sh            every target, 60 s each
#   ./scripts/fuzz.sh 3600 ini   one target, an hour
set -e
cd "$(dirname "$0")/.."
seconds=${1:-60}
[ $# -gt 0 ] && shift
targets=${*:-"frames dispatch package ini hosts_list server_client"}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQOR_BUILD_TESTS=OFF -DQOR_BUILD_BENCH=OFF >/dev/null
for t in $targets; do
  cmake --build build-fuzz -j2 --target "fuzz_$t"
done
for t in $targets; do
  work=build-fuzz/corpus/$t
  mkdir -p "$work"
  echo "fuzz_$t: $seconds s"
  (cd build-fuzz && QT_QPA_PLATFORM=offscreen "bin/fuzz_$t" -max_total_time="$seconds" -print_final_stats=1 \
     "corpus/$t" "../fuzz/corpus/$t")
done
