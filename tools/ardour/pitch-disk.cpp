// Writes a 720K sound disk for the Ardour checks: patches 1, 2 and 3 each play one looped sine at
// its root key 60, at 312.5, 625 and 1250 Hz, so a rendered note tells which patch played.
// Built by reopen.sh with the test builders: c++ -I tests pitch-disk.cpp tests/support/MemoryImageBuilder.cpp
// Usage: pitch-disk FILE
#include "support/MemoryImageBuilder.h"

#include <cstdio>
#include <fstream>

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: pitch-disk FILE\n");
        return 2;
    }

    orvane::test::MemoryImageBuilder b;
    b.memo ("PITCH DISK");
    const char* names[] = { "LOW", "MIDDLE", "HIGH" };
    for (int p = 0; p < 3; ++p)
    {
        // Periods of 96, 48 and 24 samples at 30 kHz divide the 12288-sample loop: no click at the seam.
        b.tone (p).name (names[p]).blocks (0, p, 1).sine (96.0 / (1 << p));
        b.patch (p).name (names[p]).mapA (p);
    }

    const auto image = b.build();
    std::ofstream out (argv[1], std::ios::binary);
    out.write (reinterpret_cast<const char*> (image.data()), static_cast<std::streamsize> (image.size()));
    return out.good() ? 0 : 1;
}
