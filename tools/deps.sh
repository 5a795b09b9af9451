#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, and any named as arguments,
# only those missing.
set -euo pipefail

packages=(
    cmake g++ make pkg-config
    juce-modules-source
    googletest libgtest-dev libbenchmark-dev
    fontconfig-config fonts-dejavu-core
    xvfb xauth
    clang libclang-rt-14-dev lld
    xvfb xauth libx11-dev
    "$@"
)

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done

if [ ${#missing[@]} -gt 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
