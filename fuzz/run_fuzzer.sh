#!/usr/bin/env bash
# Builds the libFuzzer targets with clang under ASan+UBSan and fuzzes one of them.
#   fuzz/run_fuzzer.sh design_file 600        # target, seconds
#   fuzz/run_fuzzer.sh calibration_file 600 -runs=10000000
#   fuzz/run_fuzzer.sh touchstone 600 -dict=fuzz/touchstone.dict
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:?target: design_file, calibration_file, touchstone, shell_transcript, tuner_file, nec_report or nec_deck}
seconds=${2:-60}
shift $(( $# >= 2 ? 2 : $# ))
CC=clang-14 CXX=clang++-14 cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKORVANE_SANITIZE=ON -DKORVANE_BUILD_FUZZ=ON -DKORVANE_BUILD_UI=OFF \
    -DKORVANE_BUILD_BENCH=OFF >/dev/null
cmake --build build/fuzz --target "${target}-fuzzer"
mkdir -p "fuzz/findings/${target}" "build/fuzz/work-corpus/${target}"
exec "build/fuzz/fuzz/${target}-fuzzer" "build/fuzz/work-corpus/${target}" \
    "fuzz/corpus/${target}" -max_total_time="$seconds" \
    -artifact_prefix="fuzz/findings/${target}/" -print_final_stats=1 "$@"
