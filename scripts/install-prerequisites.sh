#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, if any is missing.
# Safe to run again: it does nothing when all are there.
set -euo pipefail

packages=(cmake g++ make clang libclang-rt-14-dev libgtest-dev groff-base)
packages+=(g++-mingw-w64-x86-64-posix wine64 wine googletest) # the Windows build, tested under Wine
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
