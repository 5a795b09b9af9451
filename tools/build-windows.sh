#!/usr/bin/env bash
# Cross-builds the Windows x64 VST3 with MinGW-w64, checks the module's exports, imports and
# debug data, runs the platform and host tests under Wine and checks that Windows renders what
# Linux renders.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build-windows
native=$root/build-windows-linux
prefix=$build/prefix
toolchain=$root/cmake/mingw-w64-x86_64.cmake
triple=x86_64-w64-mingw32
wine=/usr/lib/wine/wine64 # Debian keeps Wine's own binaries off the PATH
wineserver=/usr/lib/wine/wineserver64
jobs=$(nproc)

step() { echo "== $* (${SECONDS} s)"; }
fail() { echo "build-windows: $*" >&2; exit 1; }

step "packages"
# The native build the Windows render is compared with, and the cross tools.
bash tools/deps.sh g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine64 dpkg-dev

# Debian's JUCE needs zlib, libpng and libjpeg from the system; Debian has zlib for MinGW but
# not the other two, so they are built from Debian's own sources, statically, into $prefix,
# with googletest for the test host.
build_prefix() {
    local sources=$build/sources apt=$build/apt
    rm -rf "$sources" "$prefix" "$build/libpng" "$build/libjpeg" "$build/googletest"
    mkdir -p "$sources" "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/sources.list.d"
    # A deb-src entry for this run only, in apt state of its own: the system's apt stays as it is.
    . /etc/os-release
    echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian $VERSION_CODENAME main" \
        > "$apt/sources.list"
    local apt_get=(apt-get -qq
        -o Dir::Etc::SourceList="$apt/sources.list" -o Dir::Etc::SourceParts="$apt/sources.list.d"
        -o Dir::State::Lists="$apt/lists" -o Dir::Cache="$apt/cache"
        -o APT::Sandbox::User=root)
    "${apt_get[@]}" update
    (cd "$sources" && "${apt_get[@]}" source libpng1.6 libjpeg-turbo)

    local cross=(-DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix")
    cmake -S "$(echo "$sources"/libpng1.6-*/)" -B "$build/libpng" "${cross[@]}" \
        -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DZLIB_USE_STATIC_LIBS=ON
    cmake --build "$build/libpng" --target install -j "$jobs"

    local jpeg_source
    jpeg_source=$(echo "$sources"/libjpeg-turbo-*/)
    cmake -S "$jpeg_source" -B "$build/libjpeg" "${cross[@]}" \
        -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF
    cmake --build "$build/libjpeg" --target install -j "$jobs"
    # JUCE defines JPEG_INTERNALS, which needs the internal header beside jpeglib.h.
    cp "$jpeg_source/jpegint.h" "$prefix/include/"
    # JUCE includes jpeglib.h inside a namespace after windows.h, whose rpcndr.h already
    # declares a global boolean; unguarded, the typedef lands in JUCE's namespace as it needs.
    sed -i '/^#ifndef __RPCNDR_H__/{N;N;s/^#ifndef __RPCNDR_H__[^\n]*\n\(typedef unsigned char boolean;\)\n#endif/\1/}' \
        "$prefix/include/jconfig.h"
    if grep -q '__RPCNDR_H__' "$prefix/include/jconfig.h"; then fail "could not patch jconfig.h"; fi

    cmake -S /usr/src/googletest -B "$build/googletest" "${cross[@]}" -DBUILD_GMOCK=OFF
    cmake --build "$build/googletest" --target install -j "$jobs"
    touch "$prefix/.complete"
}

if [ ! -f "$prefix/.complete" ]; then
    step "static libpng, libjpeg and googletest for MinGW"
    build_prefix
fi

step "Windows module, platform tests and test host"
juce_config=$(dpkg -L juce-modules-source | grep -m1 '/JUCEConfig.cmake$')
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_PREFIX_PATH="$prefix" -DJUCE_DIR="$(dirname "$juce_config")" \
    -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST
cmake --build "$build" --target OrvanePlayer_VST3 platform_tests host_tests -j "$jobs"

step "module exports, imports and debug data"
bundle="$build/plugin/OrvanePlayer_artefacts/Release/VST3/Orvane Player.vst3"
module="$bundle/Contents/x86_64-win/Orvane Player.vst3"
[ -f "$module" ] || fail "no module at $module"
headers=$("$triple-objdump" -p "$module")
for symbol in GetPluginFactory InitDll ExitDll; do
    grep -Eq "\] $symbol\$" <<<"$headers" || fail "the module does not export $symbol"
done
# Only DLLs every Windows has; a MinGW runtime or library DLL here would not load on a user's machine.
system_dlls='^(advapi32|comdlg32|dxgi|gdi32|imm32|kernel32|msvcrt|ole32|oleaut32|opengl32|shell32|shlwapi|user32|version|wininet|winmm|ws2_32|wsock32)\.dll$'
imports=$(sed -n 's/^\s*DLL Name: //p' <<<"$headers")
[ -n "$imports" ] || fail "found no imports in the module"
echo "$imports"
while read -r dll; do
    grep -Eiq "$system_dlls" <<<"$dll" || fail "the module imports $dll, which is not a Windows system DLL"
done <<<"$imports"
# Its debug data and symbols stay in the build tree (plugin/CMakeLists.txt), out of what users install.
sections=$("$triple-objdump" -h -t "$module")
if grep -q ' \.debug_' <<<"$sections" || ! grep -q '^no symbols' <<<"$sections"; then
    fail "the module carries debug sections or symbols"
fi
echo "module $(stat -c %s "$module") bytes"

step "platform and host tests under Wine"
WINEPREFIX=$(mktemp -d)
export WINEPREFIX WINEDEBUG=-all
trap '"$wineserver" -k 2>/dev/null || true; rm -rf "$WINEPREFIX"' EXIT
# A user and a drive named beyond ASCII: Wine names the user's folders after USER, and a drive
# after the ".windows-label" file at its root, which the drive test compares with. The drive is
# added once the prefix has its own (a prefix with dosdevices already there gets no C:), and
# seen by the next server.
export USER=Jürgen
# Wine links the user's Documents, Desktop and Music to folders in $HOME, and the Documents test
# writes there: the prefix gets a home of its own, without the runner's XDG folder settings.
winehome=$WINEPREFIX/home
mkdir "$winehome"
wine_run() { HOME=$winehome XDG_CONFIG_HOME=$winehome/.config "$wine" "$@"; }
wine_run wineboot --init >/dev/null 2>&1
documents=$(readlink -f "$WINEPREFIX/drive_c/users/$USER/Documents")
[[ $documents == "$WINEPREFIX"/* ]] || fail "the prefix's Documents folder is $documents, outside the prefix"
mkdir "$WINEPREFIX/drive-k"
echo "Klänge Ωμέγα Звук" >"$WINEPREFIX/drive-k/.windows-label"
ln -s ../drive-k "$WINEPREFIX/dosdevices/k:"
"$wineserver" -w
# GoogleTest on Windows takes a path without a drive letter as relative to the current folder.
wine_run "$build/tests/platform/platform_tests.exe" --gtest_output=xml:build-windows/platform_tests.xml \
    || fail "platform tests failed under Wine"
# Each case is there for Windows; one that skips checks nothing.
grep -q 'result="completed"' build-windows/platform_tests.xml || fail "no platform test results"
if grep -q 'result="skipped"' build-windows/platform_tests.xml; then fail "a platform test skipped under Wine"; fi
# Wine maps / to drive Z:, the current drive, so the test host's Unix paths resolve as they are.
wine_run "$build/tests/host/host_tests_artefacts/Release/host_tests.exe" --gtest_output=xml:build-windows/host_tests.xml \
    || fail "host tests failed under Wine"

step "the same phrase rendered on Linux"
cmake -S . -B "$native" -DCMAKE_BUILD_TYPE=Release
cmake --build "$native" --target host_tests -j "$jobs"
"$native/tests/host/host_tests_artefacts/Release/host_tests" --gtest_filter='HostRender.*' \
    --gtest_output="xml:$native/host_tests.xml" || fail "host tests failed on Linux"

# The render test records the sum of the absolute values of every rendered sample.
rendered() { sed -n '/name="renderedAbsSum"/{s/.*value="\([^"]*\)".*/\1/p;q}' "$1"; }
windows_sum=$(rendered "$build/host_tests.xml")
linux_sum=$(rendered "$native/host_tests.xml")
[ -n "$windows_sum" ] && [ -n "$linux_sum" ] || fail "a rendered sum is missing"
[ "$windows_sum" = "$linux_sum" ] || fail "Windows and Linux render differently (sums $windows_sum and $linux_sum)"
echo "Windows and Linux render the same phrase (sum of |samples| $windows_sum)"
echo "Built $bundle"
