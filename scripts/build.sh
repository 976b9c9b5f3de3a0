#!/usr/bin/env bash
# Configures and builds one preset (release by default). Everything it prints goes to standard error: a line
# per step, then the build tool's own progress, so that a caller's standard output stays its own.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-release}"
echo "Configuring ($preset)..." >&2
cmake --preset "$preset" >/dev/null
echo "Building ($preset)..." >&2
cmake --build --preset "$preset" -j "$(nproc)" >&2
