#pragma once

#include "library/IndexFile.h"

namespace orvane::bench
{
constexpr int largeIndexVolumes = 30000;

/** An index file of images of 10 volumes each (3,000 by default), with names drawn from a
    small vocabulary, at ~/OrvanePlayer/OrvanePlayer-index.json: about 14 MB for 30,000 volumes. */
inline void writeLargeIndex (int volumes = largeIndexVolumes)
{
    static const char* const words[] = { "PIANO", "STRINGS", "BRASS", "WARM",  "PAD",   "BASS",   "DRUM", "KIT",
                                         "CHOIR", "ORGAN",   "LEAD",  "SYNTH", "FLUTE", "GUITAR", "HIT",  "VOX" };
    juce::Random random (42);
    const auto name = [&]
    { return juce::String (words[random.nextInt (16)]) + " " + juce::String (random.nextInt (100)); };

    IndexEntries entries;
    for (int f = 0; f < volumes / 10; ++f)
    {
        const auto path = "/library/disks " + juce::String (f / 100) + "/image" + juce::String (f) + ".iso";
        auto& entry = entries[path];
        entry = { path, 1700000000000 + f, 100000000, {} };
        for (int v = 0; v < 10; ++v)
        {
            IndexVolume volume { v, name(), {}, {} };
            for (int p = 0; p < 16; ++p)
                volume.patches.add (p % 4 == 3 ? juce::String() : name());
            for (int t = 0; t < 32; ++t)
                volume.tones.add (t % 3 == 2 ? juce::String() : name());
            entry.volumes.push_back (std::move (volume));
        }
    }
    const auto file = juce::File ("~/OrvanePlayer/OrvanePlayer-index.json");
    file.getParentDirectory().createDirectory();
    file.replaceWithText (indexfile::write (entries));
}
} // namespace orvane::bench
