#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace orvane
{

/** Raw files above this size are hard-disk, ZIP or CD-ROM images, never floppies. */
inline constexpr const char*
    hardDiskImageMessage = "This is a hard disk, ZIP or CD-ROM image. Open it in the Library to choose an area.";

/** No floppy form (raw dump or HFE v1 file) is larger; bigger files are refused unread. */
inline constexpr std::int64_t maxFloppyFileBytes = 8 * 1024 * 1024;

/** Turns the bytes of a raw 720K floppy dump (optionally behind a header of up to
    4,096 bytes) or an HFE version 1 file into a 737,280-byte memory image.
    Returns an empty vector and sets error on failure; error is untouched on success. */
std::vector<uint8_t> normaliseFloppyImage (const std::vector<uint8_t>& bytes, std::string& error);

/** The HFE version 1 branch of normaliseFloppyImage, with the same result and messages. */
std::vector<uint8_t> decodeHfeImage (const std::vector<uint8_t>& bytes, std::string& error);

/** The first byteCount bytes (whole sectors) of decodeHfeImage's image, decoding tracks in file
    order only until each of their sectors is found, so later tracks are not read: an image
    whose later tracks are damaged gives them, though decodeHfeImage refuses it. When one is on
    no track, the whole decode's result and messages, cut to byteCount. */
std::vector<uint8_t> decodeHfeSectors (const std::vector<uint8_t>& bytes, std::size_t byteCount, std::string& error);

/** Reads count bytes at offset into destination; false when they cannot all be read. */
using ReadFileBytes = std::function<bool (std::size_t offset, std::size_t count, uint8_t* destination)>;

/** decodeHfeSectors on a file of fileSize bytes, of which it reads only the header, the track
    list and the tracks it decodes: a 2 MB file's first tracks are a tenth of it. A track that
    cannot be read counts as one beyond the file's end. */
std::vector<uint8_t> decodeHfeSectors (std::size_t fileSize, const ReadFileBytes& read, std::size_t byteCount,
                                       std::string& error);

/** The data byte whose 8 data cells lie at position + 1, + 3, ..., + 15 (most
    significant first) in a stream of one cell per byte, or -1 when fewer than
    position + 16 cells exist. */
int mfmByteAt (const std::vector<uint8_t>& cells, std::size_t position);

} // namespace orvane
