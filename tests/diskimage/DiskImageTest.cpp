/*
 * Builds disk images byte by byte, writes them to a temporary folder and checks what opening them
 * reports and what loading their areas returns. Most tests follow one path: a builder makes the
 * bytes, the fixture's open writes and opens the file, and the test reads the result's fields
 * before it loads area 0. One reference image, built once per process, is wrapped in floppy, hard
 * disk and CD forms, so loads of different containers compare against the same bytes. The two
 * NrgLayout tests at the end call the trailer parsing functions directly on memory, without a
 * file.
 */
#include "diskimage/DiskImage.h"

#include "diskimage/FloppyImage.h"
#include "diskimage/NrgLayout.h"
#include "memory/BlankDisk.h"
#include "memory/DiskLayout.h"
#include "support/HfeBuilder.h"
#include "support/MemoryImageBuilder.h"
#include "support/VolumeImageBuilder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using orvane::test::VolumeImageBuilder;
namespace layout = orvane::memory::layout;

using Bytes = std::vector<uint8_t>;

// 64 bits wide, so offsets computed from it, such as 8 * mebibyte - 512, stay in the type the
// image's dataOffset is compared in.
constexpr int64_t mebibyte = 1 << 20;

// GoogleTest makes a new fixture object for each test, so no test sees files another one wrote.
class DiskImage : public ::testing::Test
{
protected:
    // TemporaryFile only picks a name, so the folder has to be made here. A fatal failure in SetUp
    // keeps the test body from running without it.
    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
    // TemporaryFile's own clean-up removes a file or an empty folder at most, so the contents have
    // to go before the members are destroyed.
    void TearDown() override { folder.deleteRecursively(); }

    // Several tests call this in a loop with one name, such as "blank.img", and count on the file
    // then holding exactly these bytes.
    juce::File write (const juce::String& name, const Bytes& bytes)
    {
        auto file = folder.getChildFile (name);
        orvane::test::writeFile (file, bytes);
        return file;
    }

    // The file stays in the folder after opening. Loading an area needs that: once the file is
    // deleted, a floppy that opened well no longer loads.
    orvane::DiskImage open (const juce::String& name, const Bytes& bytes)
    {
        return orvane::DiskImage::open (write (name, bytes));
    }

    // A random name: ctest runs each case in its own process, side by side.
    juce::TemporaryFile temporary;
    // Must stay declared after temporary: members are initialised in declaration order, and this
    // one asks temporary for its path.
    juce::File folder = temporary.getFile();
};

/** A memory image with named records and distinct waves in both banks. */
const Bytes& sourceImage()
{
    // Built on the first call and shared by reference from then on; callers that change the bytes
    // must take a copy.
    static const Bytes image = []
    {
        orvane::test::MemoryImageBuilder b;
        b.tone (0).name ("SINE").blocks (0, 0, 18).sine (37.0, 0.9f);
        b.tone (1).name ("RAMP").blocks (1, 0, 18).ramp (-1.0f, 0.99f);
        b.patch (0).name ("LEAD").mapA (0).mapB (1);
        b.memo ("A SOUND AREA ON A VOLUME");
        return b.build();
    }();
    return image;
}

/** What loading sourceImage()'s area must give: the blank disk with its sound area. */
const Bytes& loadedSourceImage()
{
    static const Bytes image = []
    {
        // Bytes before layout::soundArea come from the blank disk, not from sourceImage(), because
        // a volume's area does not carry them. std::copy checks no bounds, so the blank image must
        // be at least as long as the source image.
        auto expected = orvane::memory::makeBlankImage();
        std::copy (sourceImage().begin() + layout::soundArea, sourceImage().end(),
                   expected.begin() + layout::soundArea);
        return expected;
    }();
    return image;
}

/** A volume with one named area whose data starts at an odd 512-byte sector, so
    each 2048-byte logical sector of it straddles two sectors of the file. */
Bytes volumeWithSourceArea()
{
    // In the wraps with raw CD sectors this puts sector headers in the middle of the area's
    // 512-byte sectors' run, so a loader that treats the area as one contiguous stretch of the
    // file fails the comparison.
    constexpr auto start = VolumeImageBuilder::firstDataSector + 1;
    VolumeImageBuilder v;
    v.volumeName (0, "SET").area (0, { "AREA", "", start });
    v.areaData (start, orvane::test::areaDataFromImage (sourceImage()));
    return v.build();
}

// A volume that lists an area but holds no data for it: it opens without an error, and only
// loading the area fails.
Bytes directoryOnly (const std::string& areaName = "AREA")
{
    VolumeImageBuilder v;
    v.area (0, { areaName, "" });
    return v.build();
}

// Takes a by value and grows that copy, so the caller's first argument is left as it was.
Bytes concat (Bytes a, const Bytes& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

// The result is packed: the entry in directory slot 7 becomes areas[1]. Volume names keep their
// slots instead, with empty strings for the unnamed ones, so volumeIndex can index them directly.
// Start sectors turn into byte offsets, 300 giving 153600.
TEST_F (DiskImage, ListsAreasVolumeNamesAndDescriptions)
{
    VolumeImageBuilder v;
    v.volumeName (0, "BASS DISK").volumeName (2, "DRUMS");
    v.area (0, { "PIANO 1", "Grand piano, 4 layers", 300, 1746, 0x41, 0 });
    v.area (7, { "KIT", "", 2046, 5000, 0x41, 2 });

    const auto image = open ("set.hds", v.build());

    EXPECT_EQ (image.error, "");
    EXPECT_EQ (image.kind, orvane::DiskImage::volumeImage);
    EXPECT_EQ (image.kindText, "Hard disk / ZIP");
    ASSERT_EQ (image.volumeNames.size(), 64);
    EXPECT_EQ (image.volumeNames[0], "BASS DISK");
    EXPECT_EQ (image.volumeNames[1], "");
    EXPECT_EQ (image.volumeNames[2], "DRUMS");

    ASSERT_EQ (image.areas.size(), 2u);
    EXPECT_EQ (image.areas[0].name, "PIANO 1");
    EXPECT_EQ (image.areas[0].description, "Grand piano, 4 layers");
    EXPECT_EQ (image.areas[0].volumeIndex, 0);
    EXPECT_EQ (image.areas[0].offset, 300 * 512);
    EXPECT_TRUE (image.areas[0].isVolumeArea);
    EXPECT_EQ (image.areas[1].name, "KIT");
    EXPECT_EQ (image.areas[1].volumeIndex, 2);
    EXPECT_EQ (image.areas[1].offset, 2046 * 512);
}

// Eight entries go in and five come out. Dropped are the size of 1745, one below the accepted
// 1746, the start sector 0 and the entry with 0x42 where the others have 0x41. An entry without a
// name is kept and named after its slot counted from one, so slot 2 gives "Area 3". A volume
// number past 63, or one whose volume has no name, becomes -1 and the area still stays.
TEST_F (DiskImage, TakesOnlyWellFormedAreaEntries)
{
    VolumeImageBuilder v;
    v.volumeName (0, "NAMED");
    v.area (0, { "KEEP", "" });
    v.area (1, { "TOO SMALL", "", 300, 1745 });
    v.area (2, { "", "" });
    v.area (3, { "NO START", "", 0 });
    v.area (4, { "NOT AN AREA", "", 300, 1746, 0x42 });
    v.area (5, { "VOLUME 64", "", 300, 1746, 0x41, 64 });
    v.area (6, { "UNNAMED VOL", "", 300, 1746, 0x41, 1 });
    // The last entry tests the extremes: a high slot, the largest start and size, and control
    // characters in the name. The tab turns into a space that is kept, and the trailing 0x7f
    // leaves nothing behind.
    v.area (1911, { "\tLAST\x7f", "", 0xFFFFFFFF, 0xFFFFFFFF });

    const auto image = open ("hd.img", v.build());

    struct Expected
    {
        const char* name;
        int volumeIndex;
    };
    const Expected expected[] = { { "KEEP", 0 },
                                  { "Area 3", 0 },
                                  { "VOLUME 64", -1 },
                                  { "UNNAMED VOL", -1 },
                                  { " LAST", 0 } };

    ASSERT_EQ (image.error, "");
    ASSERT_EQ (image.areas.size(), std::size (expected));

    for (size_t i = 0; i < std::size (expected); ++i)
    {
        EXPECT_EQ (image.areas[i].name, expected[i].name) << i;
        EXPECT_EQ (image.areas[i].volumeIndex, expected[i].volumeIndex) << i;
    }

    // The product is 2199023255040, which fits neither 32 bits nor a sector number read as signed.
    EXPECT_EQ (image.areas.back().offset, int64_t { 0xFFFFFFFF } * 512);
}

// Two different failures: a complete directory without entries, and a directory one byte short.
// The second still reports its kind and the text for .iso, so the volume is recognised before the
// whole directory is read.
TEST_F (DiskImage, ReportsVolumesWithoutUsableDirectory)
{
    const auto empty = open ("empty.img", VolumeImageBuilder().build());
    EXPECT_EQ (empty.error, "No sound areas found on this disk");
    EXPECT_TRUE (empty.areas.empty());

    auto cut = directoryOnly();
    cut.resize (VolumeImageBuilder::directoryBytes - 1);
    const auto truncated = open ("cut.iso", cut);
    EXPECT_EQ (truncated.error, "Couldn't read the disk directory");
    EXPECT_EQ (truncated.kind, orvane::DiskImage::volumeImage);
    EXPECT_EQ (truncated.kindText, "CD-ROM (ISO)");
    EXPECT_TRUE (truncated.areas.empty());
}

// One way to store the same volume in a file, with the geometry that opening it must find.
struct GeometryCase
{
    const char* label;
    const char* fileName;
    // Turns the plain volume into the file's bytes.
    std::function<Bytes (const Bytes& volume)> wrap;
    const char* kindText;
    // Where the first stored sector begins, its header included. With 300, 2352 and 16, byte 2048
    // of the volume is the first data byte of the second sector, at 300 + 2352 + 16 = 2668.
    int64_t dataOffset;
    int sectorSize;
    int sectorHeader;
};

// The filler is not zero, so bytes read from the wrong place do not pass for an empty part of the
// volume.
Bytes junk (size_t count)
{
    return Bytes (count, 0x5A);
}

// "last scanned step" is the furthest start the search still finds; ReportsUnfoundVolumeBySize
// holds its counterpart, 512 bytes later. The two final rows separate the trailer from its layout:
// a chunk that gives the wrong sector size still leaves the kind at NRG while the search supplies
// the geometry, whereas an unknown footer makes the file a plain hard disk image in spite of its
// extension.
const GeometryCase geometryCases[] = {
    { "plain", "plain.img", [] (const Bytes& v) { return v; }, "Hard disk / ZIP", 0, 2048, 0 },
    { "iso", "disc.ISO", [] (const Bytes& v) { return v; }, "CD-ROM (ISO)", 0, 2048, 0 },
    { "raw sectors", "raw.bin", [] (const Bytes& v) { return orvane::test::toCdSectors (v, 2352, 16); },
      "Hard disk / ZIP", 0, 2352, 16 },
    { "behind 1 MiB", "offset.img", [] (const Bytes& v) { return concat (Bytes (mebibyte), v); }, "Hard disk / ZIP",
      mebibyte, 2048, 0 },
    { "last scanned step", "late.img", [] (const Bytes& v) { return concat (Bytes (8 * mebibyte - 512), v); },
      "Hard disk / ZIP", 8 * mebibyte - 512, 2048, 0 },
    { "nrg DAOX raw", "daox.nrg",
      [] (const Bytes& v)
      {
          // 300 is not a multiple of 512, unlike the starts found without a layout chunk, so this
          // case rests on the offset the chunk gives.
          return orvane::test::withNrgChunks (concat (junk (300), orvane::test::toCdSectors (v, 2352, 16)),
                                              orvane::test::nrgLayoutChunk ("DAOX", 300, 2352));
      },
      "CD-ROM (NRG)", 300, 2352, 16 },
    { "nrg DAOI plain, old footer", "daoi.NRG",
      [] (const Bytes& v)
      {
          // The last argument, false, picks the old footer form with its 32-bit list offset.
          return orvane::test::withNrgChunks (concat (junk (4096), v),
                                              orvane::test::nrgLayoutChunk ("DAOI", 4096, 2048), false);
      },
      "CD-ROM (NRG)", 4096, 2048, 0 },
    { "nrg ETN2 mode 3", "etn2.nrg",
      [] (const Bytes& v)
      {
          // Here the chunk carries a mode instead of a sector size: 3 has to come out as 2336-byte
          // sectors with an 8-byte header.
          return orvane::test::withNrgChunks (concat (junk (150), orvane::test::toCdSectors (v, 2336, 8)),
                                              orvane::test::nrgLayoutChunk ("ETN2", 150, 3));
      },
      "CD-ROM (NRG)", 150, 2336, 8 },
    { "nrg ETNF other mode, after skipped chunks", "etnf.nrg",
      [] (const Bytes& v)
      {
          // A DAOX chunk with too short a body has to be passed over without ending the walk; the
          // usable ETNF chunk comes only after it.
          auto tooShort = orvane::test::nrgChunk ("DAOX", Bytes (63, 0x11));
          auto chunks = concat (concat (orvane::test::nrgChunk ("CUEX", Bytes (16)), tooShort),
                                orvane::test::nrgLayoutChunk ("ETNF", 0, 7));
          return orvane::test::withNrgChunks (orvane::test::toCdSectors (v, 2352, 16), chunks);
      },
      "CD-ROM (NRG)", 0, 2352, 16 },
    { "nrg chunk misses, search finds", "miss.nrg",
      [] (const Bytes& v) { return orvane::test::withNrgChunks (v, orvane::test::nrgLayoutChunk ("DAOX", 0, 2352)); },
      "CD-ROM (NRG)", 0, 2048, 0 },
    { "nrg footer unknown", "nofooter.nrg", [] (const Bytes& v) { return concat (v, Bytes (12, 0x20)); },
      "Hard disk / ZIP", 0, 2048, 0 },
};

// Opening has to find the geometry and loading has to apply it. Each row must give the same bytes,
// so a wrong sector size or header shows in the comparison even where the directory still reads
// well.
TEST_F (DiskImage, OpensAndLoadsAreasInEveryGeometry)
{
    const auto volume = volumeWithSourceArea();

    for (const auto& c : geometryCases)
    {
        SCOPED_TRACE (c.label);
        const auto image = open (c.fileName, c.wrap (volume));

        ASSERT_EQ (image.error, "");
        EXPECT_EQ (image.kindText, c.kindText);
        EXPECT_EQ (image.dataOffset, c.dataOffset);
        EXPECT_EQ (image.sectorSize, c.sectorSize);
        EXPECT_EQ (image.sectorHeader, c.sectorHeader);
        ASSERT_EQ (image.areas.size(), 1u);
        EXPECT_EQ (image.areas[0].name, "AREA");

        juce::String error;
        const auto loaded = image.loadArea (0, error);
        EXPECT_EQ (error, "");
        EXPECT_TRUE (loaded == loadedSourceImage());
    }
}

// The sizes sit next to limits. 737280 and 741376 (4096 more) open as floppies, so 737279 and
// 741377 just miss. Up to 2949120 bytes, four times 737280, the message names the size; one byte
// more and it says that no data was found.
TEST_F (DiskImage, ReportsUnfoundVolumeBySize)
{
    struct Case
    {
        int64_t size;
        const char* error;
    };
    const Case cases[] = {
        { 0, "Unrecognised image (0 bytes)" },
        { 737279, "Unrecognised image (737279 bytes)" },
        { 741377, "Unrecognised image (741377 bytes)" },
        { 2949120, "Unrecognised image (2949120 bytes)" },
        { 2949121, "No W-30 / S-550 data found in this image" },
    };

    for (const auto& c : cases)
    {
        const auto image = open ("blank.img", Bytes ((size_t) c.size));
        EXPECT_EQ (image.error, c.error);
        EXPECT_EQ (image.kind, orvane::DiskImage::notOpened);
        EXPECT_TRUE (image.areas.empty());
    }

    // The same volume opens when it starts at 512, so its distance from the start of the file is
    // what makes this fail.
    const auto beyondScan = open ("deep.img", concat (Bytes (8 * mebibyte), directoryOnly()));
    EXPECT_EQ (beyondScan.error, "No W-30 / S-550 data found in this image");
}

// The size decides before the extension does: "disk.iso" with 737280 bytes is a floppy, not a CD.
// HFE files are known by their first eight bytes, as 2000 is no floppy size. The contents are
// otherwise blank, so opening does not decode them. The area takes the file name without its last
// extension, or the whole name when nothing else would be left, as with ".img".
TEST_F (DiskImage, OpensFloppiesBySizeOrSignature)
{
    auto hfe = Bytes (2000);
    std::copy_n ("HXCPICFE", 8, hfe.begin());
    auto hfeV3 = hfe;
    std::copy_n ("HXCHFEV3", 8, hfeV3.begin());

    struct Case
    {
        const char* fileName;
        Bytes bytes;
        const char* kindText;
        const char* areaName;
    };
    const Case cases[] = {
        { "disk.iso", Bytes (737280), "Floppy", "disk" },
        { "with header.dsk", Bytes (741376), "Floppy", "with header" },
        { ".img", Bytes (737280), "Floppy", ".img" },
        { "a.b.out", Bytes (737280), "Floppy", "a.b" },
        { "noext", Bytes (737280), "Floppy", "noext" },
        { "bits.hfe", hfe, "HFE floppy", "bits" },
        { "v3.HFE", hfeV3, "HFE floppy", "v3" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fileName);
        const auto image = open (c.fileName, c.bytes);

        EXPECT_EQ (image.error, "");
        EXPECT_EQ (image.kind, orvane::DiskImage::floppy);
        EXPECT_EQ (image.kindText, c.kindText);
        // Empty here, where a volume image has 64 entries, so code that looks up a name must check
        // volumeIndex for -1 first.
        EXPECT_TRUE (image.volumeNames.isEmpty());
        ASSERT_EQ (image.areas.size(), 1u);
        EXPECT_EQ (image.areas[0].name, c.areaName);
        EXPECT_EQ (image.areas[0].description, "");
        EXPECT_EQ (image.areas[0].volumeIndex, -1);
        EXPECT_EQ (image.areas[0].offset, 0);
        EXPECT_FALSE (image.areas[0].isVolumeArea);
    }
}

TEST_F (DiskImage, LoadsFloppyThroughTheNormaliser)
{
    // A successful load must clear the text a caller's earlier failure left in the variable.
    juce::String error = "stale";
    const auto loaded = open ("song.img", sourceImage()).loadArea (0, error);
    EXPECT_EQ (error, "");
    // Compared with sourceImage() itself: a floppy keeps its own bytes before the sound area,
    // while an area from a volume gets those of the blank disk.
    EXPECT_TRUE (loaded == sourceImage());

    auto badHfe = Bytes (2000);
    std::copy_n ("HXCHFEV3", 8, badHfe.begin());
    std::string normaliserError;
    // Asking the normaliser directly gives the expected message, so the test checks that it is
    // passed on unchanged and does not depend on its wording.
    orvane::normaliseFloppyImage (badHfe, normaliserError);
    EXPECT_TRUE (open ("v3.hfe", badHfe).loadArea (0, error).empty());
    EXPECT_EQ (error, juce::String (normaliserError));
}

// For each kind of file, loading only the records must equal the first layout::waveBanks bytes of
// a full load and report the same error. The list includes images that fail to open, to decode and
// to read.
TEST_F (DiskImage, LoadsAreaRecordsAsTheStartOfTheArea)
{
    const auto withHeader = concat (Bytes (4096, 0x33), sourceImage());
    auto badHfe = Bytes (2000);
    std::copy_n ("HXCHFEV3", 8, badHfe.begin());

    struct Case
    {
        const char* fileName;
        Bytes bytes;
    };
    const Case cases[] = {
        { "raw.img", sourceImage() },
        { "header.img", withHeader },
        { "disk.hfe", orvane::test::HfeBuilder::fromImage (sourceImage()).build() },
        { "standard.hfe", orvane::test::HfeBuilder::fromImage (sourceImage()).standardSize().build() },
        { "v3.hfe", badHfe },
        { "short.img", Bytes (737279) },
        { "volume.hds", volumeWithSourceArea() },
        { "empty.hds", directoryOnly() },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fileName);
        const auto image = open (c.fileName, c.bytes);
        juce::String areaError, recordsError;
        auto whole = image.loadArea (0, areaError);
        const auto records = image.loadAreaRecords (0, recordsError);

        EXPECT_EQ (recordsError, areaError);
        // Only ever shortens. Without the check, a failed load's empty result would grow to a
        // block of zeros and no longer match the empty records.
        if (whole.size() > (size_t) layout::waveBanks)
            whole.resize ((size_t) layout::waveBanks);
        EXPECT_TRUE (records == whole);
    }
}

TEST_F (DiskImage, ReadsTheRecordsOfAnHfeFileFromItsFirstTracksOnly)
{
    // Cylinders 0 to 7 hold the records. Track 8 holds another copy of sector 0, which a
    // whole decode takes: the records do not.
    auto builder = orvane::test::HfeBuilder::fromImage (sourceImage());
    const Bytes foreign (512, 0xEE);
    // Written to the ninth track but labelled as the disk's first sector, so only a decoder that
    // reads beyond the first eight tracks meets it.
    orvane::test::MfmWriter (builder.tracks[8].cells[0]).sector (0, 0, 1, foreign.data());
    const Bytes records (sourceImage().begin(), sourceImage().begin() + layout::waveBanks);
    juce::String error;
    // The full decode ends up with the later copy, which shows that the foreign sector really is
    // readable; without this the next check would prove little.
    EXPECT_EQ (open ("copy.hfe", builder.build()).loadArea (0, error)[0], foreign[0]);
    EXPECT_TRUE (open ("copy.hfe", builder.build()).loadAreaRecords (0, error) == records) << error;

    // Only those eight tracks: the disk does not load, its records do.
    builder.tracks.resize (8);
    const auto cut = open ("cut.hfe", builder.build());
    EXPECT_TRUE (cut.loadArea (0, error).empty());
    // 8 tracks * 2 sides * 9 sectors = 144, out of 80 * 2 * 9 = 1440.
    EXPECT_EQ (error, "HFE image could not be decoded (found 144 of 1440 sectors)");
    // Otherwise a failure below could print the message of the full load before it.
    error.clear();
    EXPECT_TRUE (cut.loadAreaRecords (0, error) == records) << error;
}

// One byte over the limit, with a valid HFE signature. Opening still calls it a floppy; the limit
// takes effect when the area is loaded.
TEST_F (DiskImage, RefusesHugeFloppyWithoutReadingIt)
{
    auto huge = Bytes ((size_t) orvane::maxFloppyFileBytes + 1);
    std::copy_n ("HXCPICFE", 8, huge.begin());
    const auto image = open ("huge.hfe", huge);
    ASSERT_EQ (image.kind, orvane::DiskImage::floppy);

    juce::String error;
    EXPECT_TRUE (image.loadArea (0, error).empty());
    EXPECT_EQ (error, orvane::hardDiskImageMessage);
}

TEST_F (DiskImage, LoadAreaReportsBadIndexAndUnreadableData)
{
    const auto image = open ("hd.img", directoryOnly());
    ASSERT_EQ (image.error, "");

    // The nearest indices on either side of 0, the only valid one.
    for (int index : { -1, 1 })
    {
        juce::String error;
        EXPECT_TRUE (image.loadArea (index, error).empty());
        EXPECT_EQ (error, "No such volume");
    }

    juce::String error;
    EXPECT_TRUE (image.loadArea (0, error).empty()); // the area's data lies past the end of the file
    EXPECT_EQ (error, "Couldn't read this area");

    const auto missing = orvane::DiskImage::open (folder.getChildFile ("missing.img"));
    EXPECT_EQ (missing.error, "Couldn't open missing.img");
    EXPECT_EQ (missing.kind, orvane::DiskImage::notOpened);
    // An image that never opened repeats its opening error when asked for an area.
    EXPECT_TRUE (missing.loadArea (0, error).empty());
    EXPECT_EQ (error, "Couldn't open missing.img");

    // Deleting the file between opening and loading shows that a floppy's contents are read again
    // at load time, not kept from opening.
    const auto floppy = open ("gone.img", Bytes (737280));
    folder.getChildFile ("gone.img").deleteFile();
    EXPECT_TRUE (floppy.loadArea (0, error).empty());
    EXPECT_EQ (error, "Couldn't read gone.img");
}

TEST_F (DiskImage, IgnoresHostileNrgTrailers)
{
    // The volume sits at 512, so only the header scan finds it: a trailer that were
    // taken up would show as an NRG kind or another geometry.
    const auto body = concat (Bytes (512), directoryOnly());
    // The footer adds 12 bytes, so this is the length of the finished file and, as a list offset,
    // points exactly at its end.
    const auto size = (uint64_t) body.size() + 12;
    auto hugeLength = orvane::test::nrgLayoutChunk ("DAOX", 512, 2048);
    // The length field follows the four-byte chunk name.
    orvane::test::putBigEndian32 (hugeLength, 4, 0xFFFFFFFF);
    auto truncated = orvane::test::nrgLayoutChunk ("DAOI", 512, 2048);
    // Leaves the 8-byte chunk header and 12 bytes of its body, while the header still announces
    // the full length.
    truncated.resize (20); // the footer after it cannot make up the rest

    struct Case
    {
        const char* label;
        Bytes file;
    };
    // Apart from the one fault its label names, a chunk here describes the volume correctly or
    // nearly so, and would be taken up if that fault went unnoticed. With 2^64 - 512, adding 512
    // wraps to 0, so a bounds check done by adding would let it pass. In the "END! first" row the
    // good layout comes after the end mark and must not be reached.
    const Case cases[] = {
        { "list offset 0", orvane::test::withNrgFooter (body, 0) },
        { "list offset at the end", orvane::test::withNrgFooter (body, size) },
        { "list offset 2^64 - 1", orvane::test::withNrgFooter (body, ~uint64_t {}) },
        { "old footer, offset past the end", orvane::test::withNrgFooter (body, 0xFFFFFFF0, false) },
        { "chunk length 2^32 - 1", orvane::test::withNrgChunks (body, hugeLength) },
        { "chunk cut short", orvane::test::withNrgChunks (body, truncated) },
        { "END! first", orvane::test::withNrgChunks (body, concat (orvane::test::nrgChunk ("END!", {}),
                                                                   orvane::test::nrgLayoutChunk ("DAOX", 512, 2048))) },
        { "sector size 1000", orvane::test::withNrgChunks (body, orvane::test::nrgLayoutChunk ("DAOX", 512, 1000)) },
        { "data offset past the end",
          orvane::test::withNrgChunks (body, orvane::test::nrgLayoutChunk ("DAOX", size + 512, 2048)) },
        { "data offset 2^64 - 512",
          orvane::test::withNrgChunks (body, orvane::test::nrgLayoutChunk ("ETN2", ~uint64_t {} - 511, 0)) },
        { "only a footer", orvane::test::withNrgFooter ({}, 4) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        const auto image = open ("hostile.nrg", c.file);

        // The row with only a footer is 12 bytes long and has no volume for the search to find, so
        // it ends in an error instead.
        if (c.file.size() < 16)
        {
            EXPECT_EQ (image.error, "Unrecognised image (12 bytes)");
            continue;
        }

        ASSERT_EQ (image.error, "");
        EXPECT_EQ (image.kindText, "Hard disk / ZIP");
        EXPECT_EQ (image.dataOffset, 512);
        EXPECT_EQ (image.sectorSize, 2048);
        EXPECT_EQ (image.areas.size(), 1u);
    }
}

TEST_F (DiskImage, IgnoresOversizedNrgChunkList)
{
    // A well-formed layout chunk at the head of a chunk list far longer than any real one.
    auto body = Bytes (8);
    // The eight bytes in front keep the list away from offset 0, which is refused for a reason of
    // its own.
    body = concat (body, orvane::test::nrgLayoutChunk ("DAOX", 512, 2048));
    // Pads with zeros so that the volume starts at 512, where the search finds it.
    body.resize (512);
    body = concat (body, directoryOnly());
    // The extra mebibyte lies between the list's start and the footer, so it counts as part of the
    // list and makes that too long.
    body.resize (body.size() + (size_t) mebibyte);

    const auto image = open ("long.nrg", orvane::test::withNrgFooter (body, 8));

    ASSERT_EQ (image.error, "");
    EXPECT_EQ (image.kindText, "Hard disk / ZIP");
    EXPECT_EQ (image.dataOffset, 512);
}

// The trailer selects the wording: a file of about this size without one would be reported as an
// unrecognised image with its byte count.
TEST_F (DiskImage, ReportsNrgWithoutVolume)
{
    const auto file = orvane::test::withNrgChunks (Bytes (100000), orvane::test::nrgLayoutChunk ("DAOX", 0, 2352));
    EXPECT_EQ (open ("audio.nrg", file).error, "No W-30 / S-550 data found on this CD image");
}

// Opening a FIFO for reading normally waits until someone opens it for writing, so a plain open on
// "pipe.img" could hang its caller for good.
TEST_F (DiskImage, RefusesFifoWithoutBlocking)
{
    const auto fifo = folder.getChildFile ("pipe.img");
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    EXPECT_FALSE (orvane::DiskImage::isSupportedFile (fifo));

    // Runs on its own thread, so the test can give up waiting. The lambda holds a copy of the file
    // object.
    auto opening = std::async (std::launch::async, [fifo] { return orvane::DiskImage::open (fifo); });

    // The future of std::async waits for its thread when destroyed, so returning with the reader
    // still blocked would hang the test instead of failing it.
    if (opening.wait_for (std::chrono::seconds (10)) == std::future_status::timeout)
    {
        // Give the blocked reader a writer and an end of file, so the test can finish.
        const int fd = ::open (fifo.getFullPathName().toRawUTF8(), O_RDWR);
        ::close (fd);
        FAIL() << "open blocked on a FIFO";
    }

    EXPECT_EQ (opening.get().error, "Couldn't open pipe.img");
}

// The files hold a single byte, so support depends on the name and on being a regular file, not on
// the contents. Upper and lower case count alike.
TEST_F (DiskImage, SupportsDiskImageExtensionsOnRegularFiles)
{
    for (const auto* ext : { ".out", ".w30", ".img", ".ima", ".sdk", ".s50", ".s55", ".s33", ".hfe", ".raw", ".dsk",
                             ".iso", ".nrg", ".bin", ".IMG", ".Nrg" })
        EXPECT_TRUE (orvane::DiskImage::isSupportedFile (write (juce::String ("disk") + ext, Bytes (1)))) << ext;

    // Near misses: no dot, an image extension that is not the last one, and one cut short from
    // ".s50".
    for (const auto* name : { "notes.txt", "img", "disk.img.txt", "disk.s5" })
        EXPECT_FALSE (orvane::DiskImage::isSupportedFile (write (name, Bytes (1)))) << name;

    EXPECT_FALSE (orvane::DiskImage::isSupportedFile (folder.getChildFile ("missing.img")));

    // A matching name is not enough when it belongs to a folder.
    const auto directory = folder.getChildFile ("folder.img");
    ASSERT_TRUE (directory.createDirectory());
    EXPECT_FALSE (orvane::DiskImage::isSupportedFile (directory));
}

TEST (NrgLayout, ReadsBothFooterForms)
{
    // The newer form fills all twelve bytes: the tag, then a 64-bit offset. The value needs more
    // than 32 bits, so a reader that drops the upper half fails.
    Bytes ner5 (12);
    std::copy_n ("NER5", 4, ner5.begin());
    orvane::test::putBigEndian64 (ner5, 4, 0x123456789ABull);

    // The old form is only eight bytes long, so in a twelve-byte footer it starts at byte 4. Its
    // offset has the top bit set and would come out far larger if it were widened as a signed
    // number.
    Bytes nero (12);
    std::copy_n ("NERO", 4, nero.begin() + 4);
    orvane::test::putBigEndian32 (nero, 8, 0xFEDCBA98);

    EXPECT_EQ (orvane::readNrgFooter (ner5.data()), std::optional<uint64_t> (0x123456789ABull));
    EXPECT_EQ (orvane::readNrgFooter (nero.data()), std::optional<uint64_t> (0xFEDCBA98));
    EXPECT_EQ (orvane::readNrgFooter (Bytes (12).data()), std::nullopt);
}

TEST (NrgLayout, WalkStopsAtTheEndOfTheList)
{
    // All eight bytes of the offset differ, so a swapped byte order or a truncated value cannot
    // match.
    const auto daox = orvane::test::nrgLayoutChunk ("DAOX", 0x1122334455667788ull, 2336);
    const auto found = orvane::walkNrgChunks (daox.data(), daox.size());
    ASSERT_TRUE (found.has_value());
    EXPECT_EQ (found->dataOffset, 0x1122334455667788ull);
    EXPECT_EQ (found->sectorSize, 2336);

    // Each shorter length must give nothing, 0 included. The whole chunk is still in memory behind
    // it, so a walk that ignored the length would find the layout and fail here.
    for (size_t size = 0; size < daox.size(); ++size)
        EXPECT_FALSE (orvane::walkNrgChunks (daox.data(), size).has_value()) << size;
}

} // namespace
