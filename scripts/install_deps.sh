#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running need,
# and only those that are missing (apt-get update runs at most once).
set -euo pipefail
packages=(cmake g++ make libgtest-dev libgmock-dev libbenchmark-dev pkg-config
          libglpk-dev glpk-utils nlohmann-json3-dev libtinyxml2-dev
          libeigen3-dev libcairo2-dev libfontconfig-dev
          clang clang-format libclang-rt-dev parallel)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
$SUDO apt-get update
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
