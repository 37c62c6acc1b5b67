#!/bin/sh
# Builds the libFuzzer targets with clang in a build tree of their own and
# runs each over its seed corpus (tests/fuzz/corpus/<target>): for a few
# seconds each by default, or for a number of runs.
# Usage: scripts/fuzz.sh [SECONDS] | scripts/fuzz.sh --runs N
# New inputs the fuzzer finds go to a temporary folder, never into the
# committed corpus; a crashing input is kept in the build tree.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${VELMORA_FUZZ_BUILD_DIR:-$here/build-fuzz}
limit=-max_total_time=${1:-5}
if [ "${1:-}" = "--runs" ]; then
    limit=-runs=$2
fi

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DVELMORA_BUILD_FUZZ=ON -DVELMORA_BUILD_TESTS=OFF -DVELMORA_BUILD_DEVSERVICE=OFF >/dev/null
cmake --build "$build" --target velmora_fuzz

# Leaks inside Qt itself are not ours to fix (see the file).
LSAN_OPTIONS=suppressions=$here/tests/fuzz/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}
export LSAN_OPTIONS

failed=0
for corpus in "$here"/tests/fuzz/corpus/*/; do
    name=$(basename "$corpus")
    work=$(mktemp -d)
    log="$build/tests/fuzz/$name.log"
    if (cd "$build/tests/fuzz" && QT_QPA_PLATFORM=offscreen "./$name" "$limit" -print_final_stats=1 \
        -artifact_prefix="$build/tests/fuzz/$name-" "$work" "$corpus") >"$log" 2>&1; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
        echo "fuzz: $name: $runs runs, no failure"
    else
        echo "fuzz: $name FAILED, see $log"
        failed=1
    fi
    rm -rf "$work"
done
exit $failed
