#!/usr/bin/env bash
# Installs what is missing, builds and runs every test (release build; pass a preset name to pick another).
# The install and the build show their progress on standard error as they go.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
preset="${1:-release}"
./scripts/build.sh "$preset"
echo "Running the tests ($preset)..." >&2
ctest --preset "$preset"
