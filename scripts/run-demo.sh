#!/usr/bin/env bash
# The main job: installs what is missing, builds, and renders the demo world through each camera preset
# of the plug-in into out/ (one picture per preset), printing the file names.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/build.sh release >/dev/null
mkdir -p out
for preset in fulldome fisheye littleplanet panorama cylindrical cubemap; do
  ./build/release/host/pantorhost render --demo "$preset" -o "out/$preset.png"
done
