/*
 * Tests writing a sound memory's tones to WAV files, one at a time or all into a folder. A test
 * describes a memory image with MemoryImageBuilder, decode() turns it into a SoundMemory, the
 * export functions write files from that, and readWav() parses them back without using the
 * exporter's own code. The checks then cover sample values, header fields, loops, file names and
 * what is left in the folder after a failure. The fixture supplies a fresh folder for the tests
 * that need files, while the Linux part makes writes fail on purpose with a tiny file system or a
 * file size limit.
 */
#include "memory/ToneExport.h"

#include "memory/SoundMemory.h"
#include "support/MemoryImageBuilder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#if JUCE_LINUX
 #include "support/FileSizeLimit.h"

 #include <sys/mount.h>
#endif

namespace
{
using orvane::test::MemoryImageBuilder;

/** What a test reads back from a written WAV file, chunk by chunk. */
struct WavContents
{
    // The zero and false defaults stay in place when a chunk is missing or the file can't be read,
    // so a check against a non-zero value fails instead of reading garbage.
    bool riffValid = false;
    int format = 0;
    int channels = 0;
    int sampleRate = 0;
    int byteRate = 0;
    int blockAlign = 0;
    int bitsPerSample = 0;
    std::vector<int> samples;
    bool hasSampler = false;
    uint32_t unityNote = 0;
    uint32_t pitchFraction = 0;
    uint32_t numLoops = 0;
    uint32_t loopIdentifier = 0, loopType = 0, loopStart = 0, loopEnd = 0, loopFraction = 0, loopPlayCount = 0;
};

uint32_t le32 (const uint8_t* p)
{
    return juce::ByteOrder::littleEndianInt (p);
}
// The cast through int16_t keeps the sign: the bytes 00 80 give -32768, not 32768. The header
// fields read this way are small, so the sign doesn't affect them.
int le16 (const uint8_t* p)
{
    return (int) (int16_t) juce::ByteOrder::littleEndianShort (p);
}

// Walks the chunks in whatever order they come and skips unknown ones. A file that can't be loaded
// or is shorter than the 12-byte RIFF header gives a default WavContents, with riffValid false.
WavContents readWav (const juce::File& file)
{
    juce::MemoryBlock block;
    WavContents wav;
    if (! file.loadFileAsData (block) || block.getSize() < 12)
        return wav;

    const auto* bytes = static_cast<const uint8_t*> (block.getData());
    const size_t size = block.getSize();
    // The RIFF size leaves out the 8 bytes of the tag and the size field themselves, so a 100-byte
    // file must say 92. Bytes left over from a longer earlier file would break this equality.
    wav.riffValid = std::memcmp (bytes, "RIFF", 4) == 0 && le32 (bytes + 4) == size - 8
                    && std::memcmp (bytes + 8, "WAVE", 4) == 0;

    for (size_t pos = 12; pos + 8 <= size;)
    {
        const std::string id (reinterpret_cast<const char*> (bytes + pos), 4);
        const size_t length = le32 (bytes + pos + 4);
        const uint8_t* body = bytes + pos + 8;
        // A chunk claiming more bytes than the file has ends the walk before its body is read. Its
        // fields then keep their defaults, and a cut data chunk yields no samples.
        if (pos + 8 + length > size)
            break;

        if (id == "fmt ")
        {
            wav.format = le16 (body);
            wav.channels = le16 (body + 2);
            wav.sampleRate = (int) le32 (body + 4);
            wav.byteRate = (int) le32 (body + 8);
            wav.blockAlign = le16 (body + 12);
            wav.bitsPerSample = le16 (body + 14);
        }
        else if (id == "data")
        {
            // Two bytes make one sample. The test on i + 1 drops an odd last byte: a length of 5
            // reads at 0 and 2 and stops.
            for (size_t i = 0; i + 1 < length; i += 2)
                wav.samples.push_back (le16 (body + i));
        }
        else if (id == "smpl")
        {
            wav.hasSampler = true;
            wav.unityNote = le32 (body + 12);
            wav.pitchFraction = le32 (body + 16);
            wav.numLoops = le32 (body + 28);
            // Loop records start at offset 36, after nine 32-bit header fields. Just the first
            // record is read, as the tests expect one loop at most.
            if (wav.numLoops > 0)
            {
                wav.loopIdentifier = le32 (body + 36);
                wav.loopType = le32 (body + 40);
                wav.loopStart = le32 (body + 44);
                wav.loopEnd = le32 (body + 48);
                wav.loopFraction = le32 (body + 52);
                wav.loopPlayCount = le32 (body + 56);
            }
        }
        // RIFF chunks are aligned to even offsets, so an odd length is followed by a pad byte that
        // the length doesn't count: 5 advances by 8 + 5 + 1 = 14.
        pos += 8 + length + (length & 1);
    }
    return wav;
}

// Uses EXPECT because a gtest ASSERT can't return from a function with a result. The decoder's
// error text is printed with the failure.
std::unique_ptr<orvane::memory::SoundMemory> decode (const MemoryImageBuilder& builder)
{
    std::string error;
    auto memory = orvane::memory::SoundMemory::fromImage (builder.build(), error, true);
    EXPECT_NE (nullptr, memory) << error;
    return memory;
}

/** Twelve-bit values as the builder's float samples. */
std::vector<float> wave (const std::vector<int>& values)
{
    std::vector<float> samples;
    // Dividing by 2048 maps -2048 to -1.0 and 2047 to just under 1.0. It is a power of two, so a
    // float holds the quotient exactly and no rounding enters the expected values.
    for (int v : values)
        samples.push_back ((float) v / 2048.0f);
    return samples;
}

/** Checks what a reader relies on: the RIFF size and the data chunk's size are what the file holds. */
bool headerMatchesFile (const juce::File& file)
{
    juce::MemoryBlock block;
    // 44 bytes is the RIFF header (12), a plain 16-byte fmt chunk with its header (24) and an
    // empty data chunk (8).
    if (! file.loadFileAsData (block) || block.getSize() < 44)
        return false;
    const auto* bytes = static_cast<const uint8_t*> (block.getData());
    if (le32 (bytes + 4) != block.getSize() - 8)
        return false;
    for (size_t pos = 12; pos + 8 <= block.getSize(); pos += 8 + le32 (bytes + pos + 4))
        if (std::memcmp (bytes + pos, "data", 4) == 0)
            return pos + 8 + le32 (bytes + pos + 4) <= block.getSize();
    return false;
}

#if JUCE_LINUX
/** A file system of a few kilobytes on a fresh folder, while this lives; it needs the right to mount. */
struct SmallFileSystem
{
    explicit SmallFileSystem (const char* size)
    {
        folder = temporary.getFile();
        const auto options = std::string ("size=") + size;
        // The mount is tried once the folder exists, and mounted records whether both steps
        // worked. Without the right to mount it stays false, and the test skips itself.
        mounted = folder.createDirectory().wasOk()
                  && ::mount ("tmpfs", folder.getFullPathName().toRawUTF8(), "tmpfs", MS_NOSUID | MS_NODEV,
                              options.c_str())
                         == 0;
    }

    ~SmallFileSystem()
    {
        // Unmount first: the folder can't be removed while it is a mount point. MNT_DETACH takes
        // it out of the tree even if something still holds a file open on it.
        if (mounted)
            ::umount2 (folder.getFullPathName().toRawUTF8(), MNT_DETACH);
        folder.deleteRecursively();
    }

    juce::TemporaryFile temporary;
    juce::File folder;
    bool mounted = false;
};
#endif

// SetUp makes the folder and TearDown deletes it with its contents, so fileNames() shows just what
// the running test has put there.
class ToneExport : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = temporary.getFile(); // a random name: ctest runs cases in parallel processes
        ASSERT_TRUE (folder.createDirectory().wasOk());
    }

    void TearDown() override { folder.deleteRecursively(); }

    juce::StringArray fileNames() const
    {
        juce::StringArray names;
        for (const auto& f : folder.findChildFiles (juce::File::findFiles, false))
            names.add (f.getFileName());
        // The order of a directory listing isn't defined, so names are sorted before a test
        // compares them with a fixed list.
        names.sort (false);
        return names;
    }

    juce::TemporaryFile temporary;
    juce::File folder;
};
} // namespace

TEST_F (ToneExport, WritesMonoSixteenBitAtTheToneRateWithEachTwelveBitValueTimesSixteen)
{
    // Extremes of the 12-bit range included: a float path would write 2047 as 32751.
    const std::vector<int> values { 5, -2048, 2047, -1, 0, 1, 1000, -1000, 2046, 7 };

    MemoryImageBuilder builder;
    // The points are start, end and loop, with the end included: 1 to 8 exports eight samples. The
    // outer values 5 and 7 must therefore not appear in tone 0's file, but do in tone 1's, which
    // runs from 0 to 9.
    builder.tone (0).sampleRate (15000).loopMode (2).points (1, 8, 1).samples (wave (values));
    builder.tone (1).blocks (1, 3, 2).sampleRate (30000).loopMode (2).points (0, 9, 0).samples (wave (values));
    const auto memory = decode (builder);

    struct Case
    {
        int tone;
        int rate;
        int first, last; // index range into values
    };
    for (const Case c : { Case { 0, 15000, 1, 8 }, Case { 1, 30000, 0, 9 } })
    {
        const auto file = folder.getChildFile ("tone" + juce::String (c.tone) + ".wav");
        ASSERT_TRUE (orvane::exportTone (*memory, c.tone, file));

        const auto wav = readWav (file);
        EXPECT_TRUE (wav.riffValid);
        EXPECT_EQ (1, wav.format);
        EXPECT_EQ (1, wav.channels);
        EXPECT_EQ (c.rate, wav.sampleRate);
        EXPECT_EQ (2 * c.rate, wav.byteRate);
        EXPECT_EQ (2, wav.blockAlign);
        EXPECT_EQ (16, wav.bitsPerSample);

        std::vector<int> expected;
        // Times 16 fills the 16-bit range without overflow: -2048 becomes -32768 and 2047 becomes
        // 32752. The numbers are compared exactly, with no tolerance.
        for (int i = c.first; i <= c.last; ++i)
            expected.push_back (values[(size_t) i] * 16);
        EXPECT_EQ (expected, wav.samples) << "tone " << c.tone;
    }
}

TEST_F (ToneExport, SamplerChunkCarriesRootKeyAndOnlyPlayableLoops)
{
    struct Case
    {
        int loopMode;
        int loop; // start 10, end 100
        bool looped;
        uint32_t type;
    };
    const Case cases[] = {
        { 0, 40, true, 0 },  // forward
        { 1, 40, true, 1 },  // alternating
        { 2, 40, false, 0 }, // one-shot
        { 3, 40, false, 0 }, // reverse
        { 0, 99, false, 0 }, // loop one sample short of the end: no loop
        { 0, 98, true, 0 },  // two short: a loop
    };
    for (const auto& c : cases)
    {
        MemoryImageBuilder builder;
        // The root key changes with the mode, from 48 to 51, so a fixed or stale unity note would
        // be noticed.
        builder.tone (0).rootKey (48 + c.loopMode).loopMode (c.loopMode).points (10, 100, c.loop).sine (32.0);
        const auto memory = decode (builder);
        const auto file = folder.getChildFile ("loop.wav");
        ASSERT_TRUE (orvane::exportTone (*memory, 0, file));

        const auto wav = readWav (file);
        SCOPED_TRACE (testing::Message() << "mode " << c.loopMode << ", loop " << c.loop);
        // The sampler chunk is expected for unlooped tones too, because it also carries the root
        // key. Those have a loop count of 0.
        ASSERT_TRUE (wav.hasSampler);
        EXPECT_EQ ((uint32_t) (48 + c.loopMode), wav.unityNote);
        EXPECT_EQ (0u, wav.pitchFraction);
        EXPECT_EQ (c.looped ? 1u : 0u, wav.numLoops);
        if (c.looped)
        {
            EXPECT_EQ (0u, wav.loopIdentifier);
            EXPECT_EQ (c.type, wav.loopType);
            // Loop points count from the first exported sample, not from the start of the wave.
            // With start 10, a loop at 40 becomes 30 and the end at 100 becomes 90, the index of
            // the last of the 91 samples.
            EXPECT_EQ ((uint32_t) (c.loop - 10), wav.loopStart);
            EXPECT_EQ (90u, wav.loopEnd);
            EXPECT_EQ (0u, wav.loopFraction);
            EXPECT_EQ (0u, wav.loopPlayCount);
        }
    }
}

TEST_F (ToneExport, ReverseToneIsWrittenBackToFront)
{
    MemoryImageBuilder builder;
    // The 9s lie just outside the points 1 to 4. A range off by one in either direction would show
    // up as 144 in the result.
    builder.tone (0).loopMode (3).points (1, 4, 1).samples (wave ({ 9, 100, 200, 300, 400, 9 }));
    const auto memory = decode (builder);
    const auto file = folder.getChildFile ("reverse.wav");

    ASSERT_TRUE (orvane::exportTone (*memory, 0, file));
    EXPECT_EQ ((std::vector<int> { 6400, 4800, 3200, 1600 }), readWav (file).samples);
}

TEST_F (ToneExport, WritesNothingForToneNumbersWithoutSamples)
{
    MemoryImageBuilder builder;
    builder.tone (0);
    builder.tone (1).points (50, 50, 50); // valid record, but no samples to play
    builder.tone (2).rateByte (2);        // invalid record
    builder.romTone (0).name ("ROMTONE");
    const auto memory = decode (builder);

    // Tone 0, the one usable tone here, is left out. The others include numbers below and above
    // the valid ones, and 3, which the builder never set up.
    for (int tone : { -1, 1, 2, 3, 32, 95, 96 })
        EXPECT_FALSE (orvane::exportTone (*memory, tone, folder.getChildFile ("none.wav"))) << tone;
    // A false result isn't enough: the folder must stay empty, so no file may be left behind for a
    // refused tone.
    EXPECT_TRUE (fileNames().isEmpty());
}

TEST (ToneExportFileStem, TrimsDropsIllegalCharactersAndNamesTheEmptyUntitled)
{
    // Characters not allowed in file names are dropped without a replacement, so "A/B:D" gives
    // "ABD", while a tab inside a name becomes a space. Whatever ends up empty after trimming is
    // named "untitled".
    const std::map<juce::String, juce::String> cases {
        { "A/B:D", "ABD" },         { "  PIANO ", "PIANO" },     { "\"#@,;:<>", "untitled" },
        { "*^|?\\", "untitled" },   { "", "untitled" },          { "   ", "untitled" },
        { "S-50 PAD", "S-50 PAD" }, { "PAD\tONE\n", "PAD ONE" }, { "\r\n\t\x7f", "untitled" },
    };
    for (const auto& [name, stem] : cases)
        EXPECT_EQ (stem, orvane::exportFileStem (name)) << name;
}

TEST_F (ToneExport, ExportAllNamesFilesByNumberAndSkipsOnlyTrueSubTones)
{
    MemoryImageBuilder builder;
    builder.tone (0).name ("A/B:D").sine (50.0);
    builder.tone (1).name ("SUB").subToneOf (0);                  // same wave as tone 0
    builder.tone (2).name ("OWN").subToneOf (0).blocks (0, 1, 1); // flagged, but its wave is its own
    builder.tone (3).name ("ORPHAN").blocks (0, 2, 1).sourceTone (9).subToneFlag (1); // source not present
    builder.tone (11).name ("    ").blocks (0, 3, 1);
    builder.tone (12).rateByte (2); // invalid: not present
    const auto memory = decode (builder);

    // File numbers are the tone index plus one, in two digits: tone 0 gives "01" and tone 11 gives
    // "12". The sub tone sharing tone 0's wave and the invalid tone 12 are left out of asked as
    // well as written.
    const auto result = orvane::exportAllTones (*memory, folder);
    EXPECT_EQ (4, result.written);
    EXPECT_EQ (4, result.asked);
    EXPECT_EQ (juce::StringArray ({ "01 ABD.wav", "03 OWN.wav", "04 ORPHAN.wav", "12 untitled.wav" }), fileNames());
}

TEST_F (ToneExport, ExportAllCreatesAMissingFolder)
{
    MemoryImageBuilder builder;
    builder.tone (0).name ("PIANO");
    const auto memory = decode (builder);
    const auto nested = folder.getChildFile ("new");

    EXPECT_EQ (1, orvane::exportAllTones (*memory, nested).written);
    EXPECT_TRUE (nested.getChildFile ("01 PIANO.wav").existsAsFile());
}

TEST_F (ToneExport, ReexportReplacesTheWholeFile)
{
    MemoryImageBuilder builder;
    // The long tone goes first, so that the three-sample one has to shorten the file. Any
    // remainder would make the RIFF size wrong.
    builder.tone (0).loopMode (2).sine (40.0);
    builder.tone (1).loopMode (2).blocks (0, 1, 1).points (0, 2, 0).samples (wave ({ 1, 2, 3 }));
    const auto memory = decode (builder);
    const auto file = folder.getChildFile ("same.wav");

    ASSERT_TRUE (orvane::exportTone (*memory, 0, file));
    ASSERT_TRUE (orvane::exportTone (*memory, 1, file));

    const auto wav = readWav (file);
    EXPECT_TRUE (wav.riffValid);
    EXPECT_EQ ((std::vector<int> { 16, 32, 48 }), wav.samples);
    EXPECT_EQ (juce::StringArray ({ "same.wav" }), fileNames()); // no temporary file left behind
}

TEST_F (ToneExport, FailedExportKeepsTheEarlierFile)
{
    MemoryImageBuilder builder;
    builder.tone (0);
    const auto memory = decode (builder);

    // A name at the file system's 255-byte limit leaves no room for the temporary file written
    // beside it, so the write fails while the earlier file is in place.
    const auto file = folder.getChildFile (juce::String::repeatedString ("x", 251) + ".wav");
    ASSERT_TRUE (file.appendText ("earlier export")); // replaceWithText would need a temporary file too

    EXPECT_FALSE (orvane::exportTone (*memory, 0, file));
    EXPECT_EQ (juce::String ("earlier export"), file.loadFileAsString());
    EXPECT_EQ (1, fileNames().size());
}

#if JUCE_LINUX
/** Two short tones, one of two blocks (a file of about 48 KB), one short tone more. */
MemoryImageBuilder shortShortLongShort()
{
    MemoryImageBuilder b;
    b.tone (0).points (0, 999, 0).sine (32.0);
    b.tone (1).blocks (0, 1, 1).points (0, 999, 0).sine (50.0);
    // The end point is inclusive, so 2 * samplesPerBlock - 1 is the last sample of the second
    // block. The short tones hold 1000 samples, or 2000 bytes of sample data.
    b.tone (2).blocks (0, 2, 2).points (0, 2 * MemoryImageBuilder::samplesPerBlock - 1, 0).sine (40.0);
    // This tone would fit where the long one doesn't. If the export carried on after a failure, it
    // would appear as a third written file.
    b.tone (3).blocks (0, 4, 1).points (0, 999, 0).sine (64.0);
    return b;
}

/** The files in the folder, each checked to be whole. */
juce::StringArray wholeFilesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& f : folder.findChildFiles (juce::File::findFiles, false))
    {
        names.add (f.getFileName());
        EXPECT_TRUE (headerMatchesFile (f)) << f.getFileName() << " holds " << f.getSize() << " bytes";
    }
    names.sort (false);
    return names;
}

TEST (ToneExportOnAFullDisk, StopsAtTheFirstFileThatDoesNotFitAndKeepsEveryOtherFileWhole)
{
    SmallFileSystem disk ("64k");
    if (! disk.mounted)
        GTEST_SKIP() << "mounting a small tmpfs is not permitted here";
    const auto folder = disk.folder.getChildFile ("DISK");

    // An earlier export's file of one block (about 24 KB) leaves no room for the long tone.
    MemoryImageBuilder first;
    // Tone 2 again, with the builder's default name, so that this file and the later long tone
    // both go to "03 TONE2.wav".
    first.tone (2).sine (64.0);
    ASSERT_EQ (1, orvane::exportAllTones (*decode (first), folder).written);
    const auto earlierFile = folder.getChildFile ("03 TONE2.wav");
    juce::MemoryBlock earlier;
    ASSERT_TRUE (earlierFile.loadFileAsData (earlier));

    // The two short files take about 2 KB each beside the 24 KB already there, so the 48 KB tone
    // can't fit in 64 KB. The decoded memory is a temporary that lives until the whole statement
    // ends, which covers the call.
    const auto result = orvane::exportAllTones (*decode (shortShortLongShort()), folder);
    EXPECT_EQ (2, result.written);
    EXPECT_EQ (4, result.asked);
    EXPECT_TRUE (result.diskFull);

    juce::MemoryBlock kept;
    ASSERT_TRUE (earlierFile.loadFileAsData (kept));
    // Compares all bytes, because a rewritten file could have the same name and even a valid
    // header.
    EXPECT_EQ (earlier, kept) << "the earlier export was replaced by a cut one";
    EXPECT_EQ (juce::StringArray ({ "01 TONE0.wav", "02 TONE1.wav", "03 TONE2.wav" }), wholeFilesIn (folder))
        << "no temporary or partial file left behind";
}

// A write refused on a disk with room to spare: the same stop, for another reason.
TEST_F (ToneExport, StopsAtTheFirstFileThatCannotBeWritten)
{
    // The limit lies between the short files of about 2 KB and the long one of about 48 KB, so the
    // third write is the first to fail.
    const orvane::test::FileSizeLimit limit (32 * 1024);
    ASSERT_TRUE (limit.set());

    const auto result = orvane::exportAllTones (*decode (shortShortLongShort()), folder);
    EXPECT_EQ (2, result.written);
    EXPECT_EQ (4, result.asked);
    // The failed write must not be reported as a full disk; otherwise the result matches the test
    // above, with two written out of four asked.
    EXPECT_FALSE (result.diskFull);
    EXPECT_EQ (juce::StringArray ({ "01 TONE0.wav", "02 TONE1.wav" }), wholeFilesIn (folder));
}
#endif
