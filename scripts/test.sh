#!/usr/bin/env bash
# Set-up, build and every test. Usage: scripts/test.sh [build-dir]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
# The layering first: it takes a moment and names the offending include.
bash "$here/scripts/camadas.sh"
"$here/scripts/setup.sh" "$build"
cd "$build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)" --timeout 600
# A few seconds of each fuzz target over its seeds (longer runs: scripts/fuzz.sh run <name>).
cd "$here"
bash scripts/fuzz.sh ci
