#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Pantor360Cam need.
# Idempotent: when every package is already there it returns at once.
set -euo pipefail

packages=(
  cmake g++ ninja-build pkg-config
  libopenimageio-dev openimageio-tools
  libcairo2-dev libfreetype-dev fonts-dejavu-core
  nlohmann-json3-dev libtbb-dev libcli11-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  groff ghostscript poppler-utils zlib1g-dev xdg-utils
  libacl1-dev libattr1-dev acl attr libtiff-tools libjpeg-turbo-progs
  clang libclang-rt-14-dev
  ffmpeg
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing packages: ${missing[*]}" >&2
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
# apt-get's own progress, a line per download and per package, on standard error like the rest
$SUDO apt-get update -q >&2
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}" >&2
