#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, and any named as arguments,
# only those missing.
set -euo pipefail

# The sanitizers' runtime of the clang the sanitized trees build with: the one on the PATH, or
# with none there the distribution's default clang and its runtime.
clang_runtime=libclang-rt-dev
if command -v clang >/dev/null; then
    clang_runtime=libclang-rt-$(clang -dumpversion | cut -d. -f1)-dev
fi

packages=(
    cmake g++ make pkg-config
    juce-modules-source
    googletest libgtest-dev libbenchmark-dev
    fontconfig-config fonts-dejavu-core
    xvfb xauth libx11-dev
    clang "$clang_runtime" lld
    "$@"
)

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done

# apt-get fails at once while another install (an unattended upgrade, another run) holds apt's or
# dpkg's lock: try again every 10 s for up to 10 minutes.
apt_get()
{
    local deadline=$((SECONDS + 600)) errors status
    errors=$(mktemp)
    while true; do
        status=0
        apt-get "$@" 2>"$errors" || status=$?
        if ((status == 0 || SECONDS >= deadline)) || ! grep -q '^E: Could not get lock' "$errors"; then
            cat "$errors" >&2
            rm -f "$errors"
            return "$status"
        fi
        echo "deps: another package install holds the lock; trying again in 10 s" >&2
        sleep 10
    done
}

if [ ${#missing[@]} -gt 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt_get update -qq
    apt_get install -y -qq --no-install-recommends "${missing[@]}"
fi
