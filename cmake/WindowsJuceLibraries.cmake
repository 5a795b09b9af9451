# Debian's JUCE leaves out its bundled zlib, libpng and libjpeg and, on Linux, links the system
# ones itself. On Windows nothing links them: take the static MinGW builds (zlib from Debian,
# libpng and libjpeg from tools/build-windows.sh) and give them to every JUCE binary.
set(ZLIB_USE_STATIC_LIBS ON)
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
target_link_libraries(orvane_juce_options INTERFACE PNG::PNG JPEG::JPEG ZLIB::ZLIB)
