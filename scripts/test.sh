#!/bin/sh
# Sets everything up, builds and runs the whole test suite.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${VELMORA_BUILD_DIR:-$here/build}

sh "$here/scripts/setup-deps.sh"
sh "$here/scripts/check-format.sh"

# The fuzz targets, briefly over their seed corpus, in a clang build of their own.
if command -v clang++ >/dev/null 2>&1; then
    sh "$here/scripts/fuzz.sh" 3
else
    echo "fuzz: skipped, clang++ is not installed"
fi

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" --parallel "$(nproc)"
cd "$build"
ctest --output-on-failure --parallel "$(nproc)" --timeout 600
