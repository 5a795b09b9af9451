#pragma once

#include "library/IndexFile.h"

namespace orvane::bench
{
constexpr int largeIndexVolumes = 30000;
constexpr int collectionVolumes = 250000;

/** The index text of a collection as musicians keep one: one floppy image a file, under long
    nested folders, 16 patch and 32 tone names a disk, nearly all its own (some 870 bytes a
    volume: 217 MB for 250,000). Written entry by entry, in path order, by the index's writer. */
inline void writeCollectionIndex (const juce::File& file, int volumes)
{
    static const char* const vendors[] = { "Archive Transfers", "Club Swaps",     "Factory Library", "Magazine Disks",
                                           "Private Sets",      "Roland Library", "Sound Bank Co",   "Studio Copies",
                                           "User Disks",        "Vintage Vault" };
    static const char* const instruments[] = { "PIANO", "STRINGS", "BRASS", "PAD", "BASS", "DRUMS", "CHOIR", "ORGAN" };
    static const char* const titles[] = { "Ambient",    "Orchestra", "Klänge", "Señor Latin", "Dance",
                                          "Film Score", "Ethnic",    "Synth",  "Vocals",      "Percussion" };
    static const char* const consonants = "BCDFGHKLMNPRSTVZ";
    static const char* const vowels = "AEIOU";

    juce::Random random (42);
    // Made-up words of two to five syllables: names of different disks rarely meet.
    const auto word = [&] (int maxLength)
    {
        juce::String w;
        for (int s = 2 + random.nextInt (4); s > 0 && w.length() + 2 <= maxLength; --s)
            w << juce::String::charToString (consonants[random.nextInt (16)])
              << juce::String::charToString (vowels[random.nextInt (5)]);
        return w;
    };
    // One name in ten is a common instrument, so a word like "piano" is in a third of the disks.
    const auto name = [&] (int length)
    {
        auto text = random.nextInt (10) == 0 ? juce::String (instruments[random.nextInt (8)]) : word (length);
        return (text + " " + juce::String (random.nextInt (100))).substring (0, length);
    };

    juce::FileOutputStream out (file);
    out.setPosition (0);
    out.truncate();
    out << "{\"version\":1,\"files\":[";
    for (int i = 0; i < volumes; ++i)
    {
        // Zero-padded numbers ahead of the free text keep the paths in index order.
        const auto series = juce::String (i / 250 % 100).paddedLeft ('0', 2) + " "
                            + juce::String::fromUTF8 (titles[i / 250 % 10]) + " Collection Volume "
                            + juce::String (i / 250 % 100 + 1);
        const auto fileName = "Disk " + juce::String (i % 250).paddedLeft ('0', 3) + " - " + word (10) + " " + word (10)
                              + " " + word (10) + ".hfe";
        const juce::String archive ("/home/musician/Music/Sampler Disks/Roland S-50, S-550 and W-30 Floppy Archive");
        const auto path = archive + " (HFE transfers)/" + vendors[i / 25000 % 10] + "/" + series
                          + "/Original Transfers/" + fileName;

        juce::StringArray patches, tones;
        for (int p = 0; p < indexfile::patchCount; ++p)
            patches.add (random.nextInt (16) == 0 ? juce::String() : name (12));
        for (int t = 0; t < indexfile::toneCount; ++t)
            tones.add (random.nextInt (16) == 0 ? juce::String() : name (8));
        const IndexEntry entry { path, 1700000000000 + i, 737280, { { 0, fileName, patches, tones } } };

        // The whole file's text for this one entry, less what comes before and after the files.
        const auto text = indexfile::write ({ { path, entry } });
        const auto bytes = text.getNumBytesAsUTF8();
        if (i > 0)
            out << ',';
        out.write (text.toRawUTF8() + indexfile::emptyFileBytes - 2, bytes - indexfile::emptyFileBytes);
    }
    out << "]}";
}

/** The index file at ~/OrvanePlayer/OrvanePlayer-index.json, of `volumes` volumes; each size
    is written once per process and copied from then on. */
inline void writeLargeIndex (int volumes = largeIndexVolumes)
{
    static std::map<int, std::unique_ptr<juce::TemporaryFile>> written;
    auto& made = written[volumes];
    if (made == nullptr)
    {
        made = std::make_unique<juce::TemporaryFile> (".json");
        writeCollectionIndex (made->getFile(), volumes);
    }
    const auto file = juce::File ("~/OrvanePlayer/OrvanePlayer-index.json");
    file.getParentDirectory().createDirectory();
    made->getFile().copyFileTo (file);
}
} // namespace orvane::bench
