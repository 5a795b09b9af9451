#include "platform/WholeFiles.h"
#include "platform/WholeFilesNative.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvane
{
namespace
{
/** Closes the descriptor on every way out. */
struct Descriptor
{
    explicit Descriptor (int d) : fd (d) {}
    ~Descriptor()
    {
        if (fd >= 0)
            ::close (fd);
    }
    Descriptor (const Descriptor&) = delete;
    Descriptor& operator= (const Descriptor&) = delete;

    int fd;
};

/** True when the open file is locked by this call and is still the one at the path: a save
    that holds it locked is writing it, and one that renamed it meanwhile made it its target. */
bool lockedAndStillAt (int fd, const char* path)
{
    struct stat opened, named;
    return ::flock (fd, LOCK_EX | LOCK_NB) == 0 && ::fstat (fd, &opened) == 0 && S_ISREG (opened.st_mode)
           && ::lstat (path, &named) == 0 && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

/** A new temporary file at the path, locked for this call; -1 while another save holds it
    (inUse) or on any other failure. */
int createTemporary (const char* path, bool& inUse)
{
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        const int created = ::open (path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (created >= 0)
        {
            if (lockedAndStillAt (created, path))
                return created;
            ::close (created);
            return -1;
        }
        if (errno != EEXIST)
            return -1;

        // Unlocked, it was left by a killed save (perhaps already read-only, as its target):
        // removed, so that the new one gets the default mode.
        Descriptor left (::open (path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
        if (left.fd < 0 && errno == ENOENT)
            continue;
        if (left.fd < 0)
            return -1;
        if (::flock (left.fd, LOCK_EX | LOCK_NB) != 0)
        {
            inUse = errno == EWOULDBLOCK;
            return -1;
        }
        if (! lockedAndStillAt (left.fd, path) || ::unlink (path) != 0)
            return -1;
    }
    return -1;
}

bool writeAll (int fd, const void* data, size_t numBytes)
{
    for (auto* bytes = static_cast<const char*> (data); numBytes > 0;)
    {
        const auto written = ::write (fd, bytes, numBytes);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false; // a full disk ends here
        bytes += written;
        numBytes -= (size_t) written;
    }
    return true;
}

/** The target's permissions (a settings file of mode 600 stays so); a new file keeps the default. */
bool takeModeOf (int fd, const char* target)
{
    struct stat existing;
    if (::stat (target, &existing) != 0)
        return errno == ENOENT;
    return ::fchmod (fd, existing.st_mode & 07777) == 0;
}
} // namespace

RegularFileReader::RegularFileReader (const juce::File& file, juce::int64 max) : maxBytes (max)
{
    // Non-blocking, so that opening a FIFO without a writer returns at once; the type is then
    // checked on what was opened, never on the name.
    const auto fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat info;
    if (fd >= 0 && ::fstat (fd, &info) == 0 && S_ISREG (info.st_mode) && info.st_size <= maxBytes)
        handle = fd;
    else if (fd >= 0)
        ::close (fd);
}

RegularFileReader::~RegularFileReader()
{
    if (handle != -1)
        ::close ((int) handle);
}

juce::int64 RegularFileReader::read (void* destination, size_t size)
{
    ssize_t got;
    do
        got = ::read ((int) handle, destination, size);
    while (got < 0 && errno == EINTR);
    if (got < 0 || bytesRead + got > maxBytes)
        return -1;
    bytesRead += got;
    return got;
}

bool platform::takeBackName (const juce::File& name)
{
    const auto path = name.getFullPathName().toRawUTF8();
    struct stat info;
    if (::lstat (path, &info) != 0)
        return errno == ENOENT;
    if (S_ISREG (info.st_mode))
        return true;
    // rmdir removes only an empty folder; unlink removes a link itself, not what it leads to.
    return (S_ISDIR (info.st_mode) ? ::rmdir (path) : ::unlink (path)) == 0 || errno == ENOENT;
}

WriteResult platform::writeThenRename (const juce::File& temporary, const juce::File& target, const void* data,
                                       size_t numBytes)
{
    if (! takeBackName (temporary))
        return { WriteResult::Failure::inTheWay, temporary };

    const auto temporaryPath = temporary.getFullPathName();
    const auto targetPath = target.getFullPathName();
    bool inUse = false;
    const Descriptor out (createTemporary (temporaryPath.toRawUTF8(), inUse));
    if (out.fd < 0)
        return { inUse ? WriteResult::Failure::inUse : WriteResult::Failure::failed };

    // Permissions first, so that the contents of a private file are never readable by others.
    if (takeModeOf (out.fd, targetPath.toRawUTF8()) && writeAll (out.fd, data, numBytes) && ::fsync (out.fd) == 0
        && ::rename (temporaryPath.toRawUTF8(), targetPath.toRawUTF8()) == 0)
        return {};

    ::unlink (temporaryPath.toRawUTF8()); // still ours: nobody else takes a locked file
    return { WriteResult::Failure::failed };
}

} // namespace orvane
