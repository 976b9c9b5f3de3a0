#!/usr/bin/env bash
# The main job: installs what is missing, builds, and has pantorhost load each of the three plug-in
# folders (one host process per host version) and print its console and registrations.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/build.sh release >/dev/null
for version in 20 21 23; do
  echo "== pantor360camr$version"
  ./build/release/host/pantorhost info --plugins "build/release/plugins/pantor360camr$version"
done
