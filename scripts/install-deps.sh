#!/usr/bin/env bash
# Installs the Debian packages motorlab needs, only those that are missing (sudo when not root).
#   scripts/install-deps.sh          build, test and window packages
#   scripts/install-deps.sh --display  also a virtual display (Xvfb) and a screenshot tool
#   scripts/install-deps.sh --fuzz     also clang and its libFuzzer and sanitizer runtimes
set -euo pipefail

packages=(cmake g++ ninja-build pkg-config locales
  libboost-dev libgtest-dev libgmock-dev libbenchmark-dev libmpfr-dev
  qt6-base-dev qt6-charts-dev libqt6opengl6-dev
  fonts-dejavu-core fonts-liberation)
if [[ "${1:-}" == "--display" ]]; then
  packages+=(xvfb xauth imagemagick)
fi
if [[ "${1:-}" == "--fuzz" ]]; then
  packages+=(clang libclang-rt-dev)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing missing packages: ${missing[*]}"
sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then
  if ! command -v sudo >/dev/null; then
    echo "error: these packages are missing and sudo is not available: ${missing[*]}" >&2
    exit 1
  fi
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
if ! "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"; then
  "${sudo_cmd[@]}" apt-get update
  "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
