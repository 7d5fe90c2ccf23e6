#!/usr/bin/env bash
# Installs the Debian packages motorlab needs, only those that are missing (sudo when not root).
#   scripts/install-deps.sh          build, test and window packages
#   scripts/install-deps.sh --display  also a virtual display (Xvfb), a window manager, a key and
#                                      mouse driver and a screenshot tool
#   scripts/install-deps.sh --fuzz     also clang and its libFuzzer and sanitizer runtimes
#   scripts/install-deps.sh --package  also what builds the Debian package and checks it
#   scripts/install-deps.sh --windows  also the MinGW-w64 cross compiler (posix threads), the
#                                      GoogleTest sources it builds, Wine and a virtual display
#                                      to run its tests, msitools and wixl for its installer
# The options combine.
set -euo pipefail

packages=(cmake g++ ninja-build pkg-config locales
  libboost-dev libcli11-dev libtomlplusplus-dev libgtest-dev libgmock-dev libbenchmark-dev libmpfr-dev
  qt6-base-dev qt6-charts-dev qt6-svg-dev libqt6opengl6-dev qt6-translations-l10n
  fonts-dejavu-core fonts-liberation
  pybind11-dev python3-dev python3-numpy python3-distributed)
for option in "$@"; do
  case "$option" in
    --display) packages+=(xvfb xauth imagemagick openbox xdotool) ;;
    --fuzz) packages+=(clang libclang-rt-dev) ;;
    --package) packages+=(build-essential dpkg-dev debhelper dh-python fakeroot librsvg2-bin
      lintian desktop-file-utils appstream) ;;
    --windows) packages+=(g++-mingw-w64-x86-64-posix googletest wine wine64 msitools wixl xvfb xauth) ;;
    *) echo "install-deps.sh: unknown option '$option'" >&2; exit 2 ;;
  esac
done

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
# On a fresh lab machine an automatic update often holds the package manager's lock: wait for it
# (up to five minutes) rather than fail at once.
apt=("${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=300)
if ! "${apt[@]}" install -y --no-install-recommends "${missing[@]}"; then
  "${apt[@]}" update
  "${apt[@]}" install -y --no-install-recommends "${missing[@]}"
fi
