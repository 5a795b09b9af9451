#!/usr/bin/env bash
# Builds the VST3 in Release and installs it into the user's VST3 folder.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh

cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release
cmake --build build-release --target OrvanePlayer_VST3 -j "$(nproc)"

bundle="build-release/plugin/OrvanePlayer_artefacts/Release/VST3/Orvane Player.vst3"
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Orvane Player.vst3"
cp -r "$bundle" "$HOME/.vst3/"
echo "Installed $HOME/.vst3/Orvane Player.vst3"
