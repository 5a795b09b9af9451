/*
 * Reads pieces of one regular file at any offset, through a descriptor opened in the constructor
 * and held until destruction. The kernel's own read-ahead is turned off, so readSoon names the
 * ranges to fetch early and read then copies them out.
 */
#include "platform/FilePieces.h"

#include "platform/FileNames.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvane::platform
{

struct FilePieces::Native
{
    int fd = -1;
    juce::int64 size = 0;
};

FilePieces::FilePieces (const juce::File& file) : native (std::make_unique<Native>())
{
    // Without waiting: a FIFO swapped in for the file would block the open for ever.
    native->fd = ::open (nativeFile (file).getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat info;
    // The type is asked of the descriptor, not the path, so a later swap of the name changes
    // nothing.
    if (native->fd >= 0 && (::fstat (native->fd, &info) != 0 || ! S_ISREG (info.st_mode)))
    {
        ::close (native->fd);
        native->fd = -1;
    }
    if (native->fd < 0)
        return;

    native->size = (juce::int64) info.st_size;
    ::posix_fadvise (native->fd, 0, 0, POSIX_FADV_RANDOM);
}

FilePieces::~FilePieces()
{
    if (native->fd >= 0)
        ::close (native->fd);
}

bool FilePieces::openedOk() const
{
    return native->fd >= 0;
}

juce::int64 FilePieces::getSize() const
{
    return native->size;
}

bool FilePieces::read (juce::int64 offset, void* destination, size_t count)
{
    auto* bytes = static_cast<char*> (destination);
    while (count > 0 && openedOk())
    {
        // pread may return less than asked: if 60 of 100 bytes come, the next turn asks for 40 at
        // offset + 60.
        const auto got = ::pread (native->fd, bytes, count, (off_t) offset);
        if (got <= 0)
            return false;
        bytes += got;
        offset += got;
        count -= (size_t) got;
    }
    // A count of 0 succeeds even when nothing is open.
    return count == 0;
}

void FilePieces::readSoon (juce::int64 offset, juce::int64 count)
{
    if (openedOk())
        ::posix_fadvise (native->fd, (off_t) offset, (off_t) count, POSIX_FADV_WILLNEED);
}

} // namespace orvane::platform
