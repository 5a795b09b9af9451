/*
 * Checks how raw and HFE floppy files become a 737,280-byte disk image, and which error text comes
 * back when they cannot. Encoded disks come from a known image or from a few hand-written fields,
 * through HfeBuilder and MfmWriter. A disk that loads is compared byte for byte with the image
 * expected. Sparse disks fail to load on purpose: their error text carries the number of sectors
 * found, which shows what the decoder accepted. The known image and its encoded form are built
 * once and shared, so tests that alter a disk work on copies.
 */
#include "diskimage/FloppyImage.h"

#include "support/HfeBuilder.h"
#include "support/MemoryImageBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

namespace
{
using orvane::test::HfeBuilder;
using orvane::test::MemoryImageBuilder;
using orvane::test::MfmWriter;

constexpr std::size_t imageSize = 737280;
constexpr std::size_t sectorSize = 512;
constexpr int totalSectors = 1440;
constexpr int lastCylinder = 79;

const std::string notHfe = "Not an HFE image";
const std::string hfeV3 = "HFE v3 images are not supported yet; please convert to HFE v1 or a raw .IMG";
const std::string hardDisk = "This is a hard disk, ZIP or CD-ROM image. Open it in the Library to choose an area.";

// The count in this text is the only view these tests have into a decode that fails, so the
// wording must match the decoder's exactly.
std::string sectorsFound (int count)
{
    return "HFE image could not be decoded (found " + std::to_string (count) + " of 1440 sectors)";
}

std::string unrecognised (std::size_t size)
{
    return "Unrecognised image size (" + std::to_string (size) + " bytes). Expected a 720K floppy image.";
}

// A sound disk whose every sector also carries its own index, so a missing,
// misplaced or overwritten sector always shows.
const std::vector<uint8_t>& indexedSectorsImage()
{
    // Built on first use and then kept, so the reference handed out stays valid for every test
    // that holds it.
    static const auto image = []
    {
        MemoryImageBuilder builder;
        builder.tone (0).blocks (0, 0, 18).sine (97.0);
        builder.tone (1).blocks (1, 0, 18).sine (61.0);
        builder.patch (0).name ("ROUND TRIP").mapA (0);
        builder.memo ("HFE ROUND TRIP");
        auto bytes = builder.build();
        // The last two bytes of each sector are overwritten with its index, high byte first.
        // Sector 1439 is 0x059F, so it ends in 05 9F. This has to come after build(), which lays
        // out the rest of the image.
        for (std::size_t sector = 0; sector < totalSectors; ++sector)
        {
            bytes[sector * sectorSize + 510] = static_cast<uint8_t> (sector >> 8);
            bytes[sector * sectorSize + 511] = static_cast<uint8_t> (sector & 0xFF);
        }
        return bytes;
    }();
    return image;
}

// Takes the image by value, so the shared original keeps its sectors. The result is what a decode
// should give when the listed sectors were never found, because missing sectors load as zeros.
std::vector<uint8_t> withSectorsZeroed (std::vector<uint8_t> image, const std::vector<int>& sectors)
{
    for (int sector : sectors)
        std::fill_n (image.begin() + static_cast<std::ptrdiff_t> (static_cast<std::size_t> (sector) * sectorSize),
                     sectorSize, 0);
    return image;
}

// Encoding the full disk is done once. The shared builder is const, so a test that wants to add or
// change fields copies it first.
const HfeBuilder& wholeDisk()
{
    static const auto builder = HfeBuilder::fromImage (indexedSectorsImage());
    return builder;
}

// A file of `trackCount` empty tracks, the fields written by `write` (track, side, writer).
HfeBuilder fewFields (int trackCount, const std::function<void (int, int, MfmWriter&)>& write)
{
    HfeBuilder builder;
    // The track list gets its final size before any writer is made, since each writer works on the
    // cells of a track inside it and a later resize could move them.
    builder.tracks.resize (static_cast<std::size_t> (trackCount));
    // The callback runs for every track and side, side 0 before side 1, so a callback that wants a
    // single field must test both numbers itself. A side it leaves alone stays empty.
    for (int track = 0; track < trackCount; ++track)
        for (int side = 0; side < 2; ++side)
        {
            MfmWriter writer (builder.tracks[static_cast<std::size_t> (track)].cells[side]);
            write (track, side, writer);
        }
    return builder;
}

// The error of a file that cannot load: it names how many sectors were found.
std::string errorOf (const std::vector<uint8_t>& file)
{
    std::string error;
    // EXPECT is used because a gtest ASSERT cannot return from a function that yields a value. If
    // the file loads after all, the test is marked failed and the comparison of the error text
    // still runs.
    EXPECT_TRUE (orvane::decodeHfeImage (file, error).empty());
    return error;
}

// Its last two bytes are EE EE, which is no sector's index, so this content cannot be mistaken for
// a sector of the known image.
const std::vector<uint8_t> foreignSector (sectorSize, 0xEE);
} // namespace

TEST (FloppyImage, RawSizesAndErrorTexts)
{
    struct Case
    {
        std::size_t size;
        std::string error; // empty: accepted, the last 737,280 bytes
    };
    // The rows sit on both sides of each limit. Sizes from 737,280 to 741,376 bytes are accepted,
    // which allows up to 4096 extra bytes at the front. 1,474,560 bytes is still called an
    // unrecognised size, and one byte more gets the hard disk text instead.
    const Case cases[] = {
        { 0, unrecognised (0) },
        { 7, unrecognised (7) },
        { imageSize - 1, unrecognised (imageSize - 1) },
        { imageSize, "" },
        { imageSize + 1, "" },
        { imageSize + 4096, "" },
        { imageSize + 4097, unrecognised (imageSize + 4097) },
        { 1474560, unrecognised (1474560) },
        { 1474561, hardDisk },
    };

    for (const auto& c : cases)
    {
        std::vector<uint8_t> file (c.size);
        // The pattern repeats every 251 bytes, which does not line up with 512-byte sectors, so an
        // image taken from the wrong offset shows. With 4096 extra bytes, the first byte kept is
        // 4096 % 251 = 80.
        for (std::size_t i = 0; i < file.size(); ++i)
            file[i] = static_cast<uint8_t> (i % 251);

        // A preset text shows that a successful load leaves the caller's error string alone.
        std::string error = "untouched";
        const auto image = orvane::normaliseFloppyImage (file, error);
        if (c.error.empty())
        {
            // Stops here on a wrong size, because the comparison below walks the whole image and
            // would run past the end of the file data if the image were longer.
            ASSERT_EQ (image.size(), imageSize) << c.size;
            EXPECT_TRUE (std::equal (image.begin(), image.end(), file.end() - static_cast<std::ptrdiff_t> (imageSize)))
                << c.size;
            EXPECT_EQ (error, "untouched");
        }
        else
        {
            EXPECT_TRUE (image.empty()) << c.size;
            EXPECT_EQ (error, c.error);
        }
    }
}

TEST (FloppyImage, HfeSignaturesAndShortFiles)
{
    struct Case
    {
        const char* signature;
        std::size_t size;
        std::string error;
    };
    // The two signatures are checked at different points. The v3 one is recognised from its 8
    // bytes alone, while the other needs at least 1024 bytes before decoding starts. From there on
    // an otherwise zero file is an HFE file with no sectors.
    const Case cases[] = {
        { "HXCPICFE", 8, notHfe },
        { "HXCPICFE", 1023, notHfe },
        { "HXCPICFE", 1024, sectorsFound (0) },
        { "HXCPICFE", imageSize, sectorsFound (0) }, // the signature wins over a raw size
        { "HXCHFEV3", 8, hfeV3 },
        { "HXCHFEV3", imageSize, hfeV3 },
    };
    for (const auto& c : cases)
    {
        std::vector<uint8_t> file (c.size, 0);
        // Copies the 8 characters without the terminating zero. The smallest size in the table is
        // 8, so the copy always fits.
        std::memcpy (file.data(), c.signature, 8);
        std::string error;
        EXPECT_TRUE (orvane::normaliseFloppyImage (file, error).empty());
        EXPECT_EQ (error, c.error) << c.signature << " " << c.size;
    }

    std::string error;
    // The same raw image is a good disk for normaliseFloppyImage, but this entry point takes HFE
    // data only and never falls back on the size.
    EXPECT_TRUE (orvane::decodeHfeImage (indexedSectorsImage(), error).empty());
    EXPECT_EQ (error, notHfe);
}

TEST (FloppyImage, MfmByteAtReadsDataCellsWithinBounds)
{
    // One byte becomes 16 cells, held one per element, as MFM puts a clock cell beside each data
    // bit. All 256 values are tried, so -1 can only mean that the read did not fit.
    for (int value = 0; value < 256; ++value)
    {
        std::vector<uint8_t> cells;
        MfmWriter (cells).byte (static_cast<uint8_t> (value));
        ASSERT_EQ (cells.size(), 16u);
        EXPECT_EQ (orvane::mfmByteAt (cells, 0), value);
        // Starting at cell 1 leaves 15 cells, one short of a byte.
        EXPECT_EQ (orvane::mfmByteAt (cells, 1), -1);
    }

    const std::vector<uint8_t> none;
    EXPECT_EQ (orvane::mfmByteAt (none, 0), -1);
    const std::vector<uint8_t> ones (32, 1);
    // Cells 16 to 31 are exactly the last byte, so a read that ends at the very end must succeed.
    EXPECT_EQ (orvane::mfmByteAt (ones, 16), 0xFF);
    // Adding 16 to the largest position would wrap round to a small number, so the bounds check
    // has to hold without trusting that sum.
    EXPECT_EQ (orvane::mfmByteAt (ones, std::numeric_limits<std::size_t>::max()), -1);
}

TEST (FloppyImage, HfeRoundTripEqualsRawImage)
{
    std::string error = "untouched";
    const auto image = orvane::normaliseFloppyImage (wholeDisk().build(), error);
    EXPECT_EQ (error, "untouched");
    EXPECT_TRUE (image == indexedSectorsImage());
}

TEST (FloppyImage, LoadsWithUpTo140MissingSectors)
{
    std::vector<int> left; // sector 3 of every ten, 141 of them
    // The indexes run from 3 to 1403, all on the disk, which leaves 1440 - 141 = 1299 sectors, one
    // too few to load.
    for (int k = 0; k < 141; ++k)
        left.push_back (k * 10 + 3);
    auto builder = HfeBuilder::fromImage (indexedSectorsImage(), [&] (int index)
                                          { return std::find (left.begin(), left.end(), index) == left.end(); });
    EXPECT_EQ (errorOf (builder.build()), sectorsFound (1299));

    // Sector 3 (cylinder 0, head 0, sector 4) turns up late in its track: 140 missing.
    MfmWriter (builder.tracks[0].cells[0]).sector (0, 0, 4, indexedSectorsImage().data() + 3 * sectorSize);
    // Index 3 now counts as found, so 1300 sectors are present and the disk loads. The 140 still
    // listed must come out as zeros.
    left.erase (left.begin());
    std::string error;
    EXPECT_TRUE (orvane::decodeHfeImage (builder.build(), error) == withSectorsZeroed (indexedSectorsImage(), left))
        << error;
}

TEST (FloppyImage, LaterDuplicateSectorWinsAndCountsOnce)
{
    // The last track ends in a second copy of its sector 9, then a data field with no
    // ID of its own: the copy used up the ID, so the lone field is dropped.
    auto builder = wholeDisk();
    // Filled with a different byte from the second copy, so if the lone field were wrongly placed
    // over sector 9 the comparison would show it.
    const std::vector<uint8_t> lone (sectorSize, 0x11);
    MfmWriter (builder.tracks[lastCylinder].cells[1])
        .sector (lastCylinder, 1, 9, foreignSector.data())
        .dataField (lone.data(), sectorSize);
    auto expected = indexedSectorsImage();
    // Cylinder 79, head 1, sector 9 has index (79 * 2 + 1) * 9 + 8 = 1439, so the copy that wins
    // is the last 512 bytes of the image.
    std::fill_n (expected.end() - static_cast<std::ptrdiff_t> (sectorSize), sectorSize, 0xEE);
    std::string error;
    EXPECT_TRUE (orvane::decodeHfeImage (builder.build(), error) == expected) << error;

    // Three copies of one sector still count as one, because the total is of distinct sectors and
    // not of data fields read.
    const auto repeated = fewFields (1,
                                     [] (int, int side, MfmWriter& writer)
                                     {
                                         for (int copy = 0; side == 0 && copy < 3; ++copy)
                                             writer.sector (0, 0, 1, foreignSector.data());
                                     });
    EXPECT_EQ (errorOf (repeated.build()), sectorsFound (1));
}

TEST (FloppyImage, InvalidIdDiscardsItsDataField)
{
    struct Case
    {
        const char* name;
        int cylinder, head, sector, sizeCode; // cylinder < 0: a data field with no ID
        uint8_t mark;
        int found;
    };
    // Apart from the last row, each row changes at most one thing from the valid one, so a count
    // of 0 points at that field. The IDs name cylinder 79, head 1, though they are written on
    // track 0, side 0: a sector is placed by its ID and not by where it was read.
    const Case cases[] = {
        { "valid", 79, 1, 9, 2, 0xFB, 1 },       { "deleted-data mark", 79, 1, 9, 2, 0xF8, 1 },
        { "other mark", 79, 1, 9, 2, 0xFA, 0 },  { "size code 3", 79, 1, 9, 3, 0xFB, 0 },
        { "cylinder 80", 80, 1, 9, 2, 0xFB, 0 }, { "head 2", 79, 2, 9, 2, 0xFB, 0 },
        { "sector 0", 79, 1, 0, 2, 0xFB, 0 },    { "sector 10", 79, 1, 10, 2, 0xFB, 0 },
        { "no ID", -1, 0, 0, 0, 0xFB, 0 },
    };
    for (const auto& c : cases)
    {
        const auto builder = fewFields (1,
                                        [&] (int, int side, MfmWriter& writer)
                                        {
                                            if (side != 0)
                                                return;
                                            writer.fill (80, 0x4E);
                                            if (c.cylinder >= 0)
                                                writer.idField (c.cylinder, c.head, c.sector, c.sizeCode);
                                            // The data field is the same 512 bytes even when the
                                            // ID gives another size code, so that row tests the ID
                                            // and not the length of the data.
                                            writer.dataField (foreignSector.data(), sectorSize, c.mark);
                                        });
        EXPECT_EQ (errorOf (builder.build()), sectorsFound (c.found)) << c.name;
    }
}

TEST (FloppyImage, IdCutOffAtEndOfSideNeverPlacesLaterData)
{
    // An ID closes one side's stream and a lone data field opens the next one:
    // on the other side of the same track, and on the next track.
    struct Case
    {
        int idTrack, idSide, dataTrack, dataSide;
    };
    // The two rows cover both kinds of boundary between streams. If an ID were carried over either
    // one, the data field would complete sector 1 and the count would be 1.
    for (const Case c : { Case { 0, 0, 0, 1 }, Case { 0, 1, 1, 0 } })
    {
        const auto builder = fewFields (2,
                                        [&] (int track, int side, MfmWriter& writer)
                                        {
                                            if (track == c.dataTrack && side == c.dataSide)
                                                writer.dataField (foreignSector.data(), sectorSize);
                                            // The ID is the last thing on its side, with no data
                                            // field after it.
                                            if (track == c.idTrack && side == c.idSide)
                                                writer.fill (80, 0x4E).idField (0, 0, 1);
                                        });
        EXPECT_EQ (errorOf (builder.build()), sectorsFound (0)) << c.idTrack << c.idSide;
    }
}

TEST (FloppyImage, DecodesAtMost84TracksAndTwoSides)
{
    // One sector on track 83, 84 or 89 of 90.
    for (const int track : { 83, 84, 89 })
    {
        const auto builder = fewFields (90,
                                        [track] (int t, int side, MfmWriter& writer)
                                        {
                                            if (t == track && side == 0)
                                                writer.sector (0, 0, 1, foreignSector.data());
                                        });
        EXPECT_EQ (errorOf (builder.build()), sectorsFound (track < 84 ? 1 : 0)) << track;
    }

    // One sector on each side.
    auto builder = fewFields (1, [] (int, int side, MfmWriter& writer)
                              { writer.sector (0, side, 1, foreignSector.data()); });
    // The two sides hold different sectors, so each side that is read adds one to the count. A
    // header that declares 3 sides is read as 2, and one that declares 0 yields nothing.
    for (const int sides : { 0, 1, 2, 3 })
    {
        builder.declaredSides = sides;
        EXPECT_EQ (errorOf (builder.build()), sectorsFound (std::min (sides, 2))) << sides;
    }
}

TEST (FloppyImage, TrackDataOutsideFileIsSkipped)
{
    // Two tracks of four sectors each.
    const auto file = HfeBuilder::fromImage ({ indexedSectorsImage().begin(),
                                               indexedSectorsImage().begin() + 2 * 18 * sectorSize },
                                             [] (int index) { return index % 9 < 2; })
                          .build();
    // Gives the position just past a track's data. A list entry holds two little-endian 16-bit
    // numbers, the start in units of 512 bytes and the length in bytes. For example, 03 00 00 10
    // gives 3 * 512 + 4096 = 5632.
    const auto trackEnd = [&] (std::size_t track)
    {
        const auto* entry = file.data() + HfeBuilder::trackListOffset + 4 * track;
        return static_cast<std::size_t> (entry[0] | (entry[1] << 8)) * 512
               + static_cast<std::size_t> (entry[2] | (entry[3] << 8));
    };

    struct Case
    {
        const char* name;
        std::size_t at;
        std::vector<uint8_t> bytes;
        int found;
    };
    // Each row overwrites header or track list bytes in a copy of the file. A bad entry costs only
    // its own track: with the first one pointing past the end, the 4 sectors of the second are
    // still found.
    const Case cases[] = {
        { "as built", 0, {}, 8 },
        { "track list past the end", 18, { 0xFF, 0xFF }, 0 },
        { "first track past the end", HfeBuilder::trackListOffset, { 0xFF, 0xFF, 0xFF, 0xFF }, 4 },
        { "255 tracks, the rest unlisted", 9, { 255 }, 8 },
        { "no tracks", 9, { 0 }, 0 },
    };
    for (const auto& c : cases)
    {
        auto changed = file;
        std::copy (c.bytes.begin(), c.bytes.end(), changed.begin() + static_cast<std::ptrdiff_t> (c.at));
        EXPECT_EQ (errorOf (changed), sectorsFound (c.found)) << c.name;
    }

    // Cut anywhere: a track counts only when all its data is inside the file.
    std::vector<std::size_t> lengths { trackEnd (0) - 1, trackEnd (0), trackEnd (1) - 1 };
    // A step of 97 shares no factor with 512, so the cuts fall at many different places within the
    // 512-byte units.
    for (std::size_t length = 0; length < file.size(); length += 97)
        lengths.push_back (length);
    for (auto length : lengths)
    {
        const std::vector<uint8_t> cut (file.begin(), file.begin() + static_cast<std::ptrdiff_t> (length));
        // Each comparison adds 0 or 1, so the count is 0, 4 or 8. A track that lacks even its last
        // byte adds nothing, although earlier sectors in it may be complete.
        const int found = 4 * ((trackEnd (0) <= length) + (trackEnd (1) <= length));
        // Below 1024 bytes the file is turned away before its tracks are looked at.
        EXPECT_EQ (errorOf (cut), length < 1024 ? notHfe : sectorsFound (found)) << length;
    }
}

TEST (FloppyImage, FirstSectorsEqualTheWholeDecodesStart)
{
    // 0x12000 is 73,728 bytes, or 144 sectors of 512 bytes, at 18 sectors a cylinder.
    const std::size_t recordBytes = 0x12000; // 144 sectors: cylinders 0 to 7
    // A failed decode gives an empty image. Taking the smaller size keeps it empty, where a plain
    // resize would pad it with zeros and hide the failure.
    const auto cut = [recordBytes] (std::vector<uint8_t> image)
    {
        image.resize (std::min (image.size(), recordBytes));
        return image;
    };
    const auto skipping = [] (const std::vector<int>& left)
    {
        return HfeBuilder::fromImage (indexedSectorsImage(), [left] (int index)
                                      { return std::find (left.begin(), left.end(), index) == left.end(); });
    };
    auto standard = wholeDisk();
    standard.standardSize();
    // Index 100 is 5 * 18 + 9 + 1, which is cylinder 5, head 1, sector 2. Its own track lacks it,
    // so the partial decode has to look beyond cylinder 7 to find it.
    auto lateSector = skipping ({ 100 }); // on the last track, after its own sectors
    MfmWriter (lateSector.tracks[lastCylinder].cells[1])
        .sector (5, 1, 2, indexedSectorsImage().data() + 100 * sectorSize);
    std::vector<int> tooMany { 100 }; // one of the first sectors and 140 more: too few overall
    for (int k = 0; k < 140; ++k)
        tooMany.push_back (200 + k * 9);

    struct Case
    {
        const char* name;
        std::vector<uint8_t> file;
    };
    const Case cases[] = {
        { "standard size", standard.build() },
        { "short tracks", wholeDisk().build() },
        { "a first sector on the last track", lateSector.build() },
        { "a first sector on no track", skipping ({ 100 }).build() },
        { "a first sector on no track, too few overall", skipping (tooMany).build() },
        { "version 3", { std::begin ("HXCHFEV3"), std::end ("HXCHFEV3") } },
    };
    for (const auto& c : cases)
    {
        std::string wholeError, error;
        const auto whole = orvane::decodeHfeImage (c.file, wholeError);
        // The full decode is the reference, so the table needs no expected results. Both the bytes
        // and the error text must agree, whether or not the file loads.
        EXPECT_TRUE (orvane::decodeHfeSectors (c.file, recordBytes, error) == cut (whole)) << c.name;
        EXPECT_EQ (error, wholeError) << c.name;
    }
}

// An index scan reads the records of many 2 MB files: only the tracks that hold them are read.
TEST (FloppyImage, FirstSectorsOfAFileReadOnlyTheTracksThatHoldThem)
{
    const std::size_t recordBytes = 0x12000; // cylinders 0 to 7 of 80
    auto standard = wholeDisk();
    const auto file = standard.standardSize().build();
    std::size_t bytesRead = 0;
    const auto read = [&file, &bytesRead] (std::size_t offset, std::size_t count, uint8_t* destination)
    {
        // Counted before the range check, so requests that fail also add to the total.
        bytesRead += count;
        // The offset is tested first, so the subtraction cannot go below zero, and offset + count
        // is never formed and cannot overflow.
        if (offset > file.size() || count > file.size() - offset)
            return false;
        std::copy_n (file.data() + offset, count, destination);
        return true;
    };

    std::string error;
    const auto records = orvane::decodeHfeSectors (file.size(), read, recordBytes, error);
    const auto& image = indexedSectorsImage();
    EXPECT_TRUE (records == std::vector<uint8_t> (image.begin(), image.begin() + recordBytes)) << error;
    // The records fill 8 of 80 cylinders, a tenth of the disk. An eighth leaves some room for the
    // header and track list but not for reading the whole file.
    EXPECT_LT (bytesRead, file.size() / 8);
}
