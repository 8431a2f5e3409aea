#!/usr/bin/env bash
# Installs what is missing, builds Korvane in Release and starts it.
set -euo pipefail
cd "$(dirname "$0")"
. tools/setup.sh
korvane_setup
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVANE_BUILD_BENCH=OFF >/dev/null
# Only the program itself: the tests and benchmarks are test.sh's business.
cmake --build build/release --target korvane
exec build/release/app/korvane
