#!/usr/bin/env bash
# Installs what is missing, builds and runs every test (release build; pass a preset name to pick another).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
preset="${1:-release}"
./scripts/build.sh "$preset"
ctest --preset "$preset"
