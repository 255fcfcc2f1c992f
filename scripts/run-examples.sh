#!/bin/sh
# Builds the library and the folionym command, then shows what folionym
# finds in the sample PDFs and the names it suggests for them (installing
# first what the build lacks, with scripts/deps.sh).
set -eu
cd "$(dirname "$0")/.."
scripts/deps.sh build
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DFOLIONYM_TESTS=OFF \
    -DFOLIONYM_WERROR=ON >/dev/null
cmake --build build/release -j "$jobs"
./build/release/cli/folionym info examples/*.pdf
./build/release/cli/folionym suggest examples/*.pdf
# The sample scan, named with OCR when the OCR part was built.
./build/release/cli/folionym suggest examples/scans/*.pdf || true
