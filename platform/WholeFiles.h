#pragma once

#include <cstdint>
#include <optional>

#include <juce_core/juce_core.h>

namespace orvane
{

/** True for a regular file (or a link to one): never a FIFO, device, socket or folder,
    which could block a read for ever or never end. */
bool isRegularFile (const juce::File& file);

/** A regular file (or a link to one) of at most maxBytes, read piece by piece with the checks
    of readRegularFile, for a reader that needs no more than a piece at a time. */
class RegularFileReader
{
public:
    RegularFileReader (const juce::File& file, juce::int64 maxBytes);
    ~RegularFileReader();
    RegularFileReader (const RegularFileReader&) = delete;
    RegularFileReader& operator= (const RegularFileReader&) = delete;

    /** False when it is no regular file of at most maxBytes or could not be opened. */
    bool isOpen() const { return handle != -1; }
    /** The next bytes, up to size: 0 at the end, -1 on a failure or once the file has grown
        past maxBytes (another process may be replacing it: it is read to its end, not to the
        size it had at opening). */
    juce::int64 read (void* destination, size_t size);

private:
    std::intptr_t handle = -1;
    const juce::int64 maxBytes;
    juce::int64 bytesRead = 0;
};

/** The whole file, read only when it is a regular file (or a link to one) of at most maxBytes;
    nothing otherwise. The type and size are checked on the opened file, so a file swapped in
    meanwhile is never read, and the size again while reading, so one that grows is refused too. */
std::optional<juce::MemoryBlock> readRegularFile (const juce::File& file, juce::int64 maxBytes);

/** What a symbolic link at the target means to writeWholeFile. */
enum class Links
{
    follow, // the user's own file kept elsewhere (a synced folder): its final target is written, the link stays
    replace // a name in a folder we fill (exports): a link there must never lead outside it
};

/** How a write went. It converts to true when the target was written, so that a caller that
    needs no reason tests it as it would a bool. */
struct WriteResult
{
    enum class Failure
    {
        none,
        failed,  // the folder read-only or missing, the disk full
        inUse,   // another program kept the target open past the wait (Windows), or another save of it runs
        inTheWay // something that is not ours and cannot be removed (a folder with contents) holds the temporary name
    };

    WriteResult (Failure f = Failure::none, juce::File inTheWay = {}) : failure (f), obstacle (std::move (inTheWay)) {}

    Failure failure;
    juce::File obstacle; // with inTheWay: the name it holds

    operator bool() const { return failure == Failure::none; }
};

/** Writes the bytes to the target's temporary file ".<name>.tmp" beside it, flushes it, checks
    that all of it reached the disk and only then renames it over the target, which keeps its
    permissions (Windows: its attributes and creation time); a read-only target is replaced and
    stays read-only. One rename (on Windows retried for a moment while another program has the
    target open); on any failure the target stays as it was and no temporary file is left behind.
    A link, FIFO or empty folder at the temporary name is removed, never followed. The next save
    takes over a temporary file that a killed save left, and removes the randomly named ones of
    earlier versions. */
WriteResult writeWholeFile (const juce::File& target, const void* data, size_t numBytes, Links links = Links::follow);
WriteResult writeWholeFile (const juce::File& target, const juce::String& text, Links links = Links::follow);

} // namespace orvane
