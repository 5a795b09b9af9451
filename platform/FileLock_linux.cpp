#include "platform/FileLock.h"
#include "platform/WholeFilesNative.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvane::platform
{

FileLock::FileLock (const juce::File& target, int timeoutMs)
    : lockFile (target.getFullPathName() + ".lock"), handle (-1)
{
    if (! platform::takeBackName (lockFile))
    {
        blocked = true;
        return;
    }
    // Non-blocking and checked once open: whatever takes the name meanwhile is never waited on.
    handle = ::open (lockFile.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK,
                     0600);
    struct stat info;
    if (handle >= 0 && (::fstat ((int) handle, &info) != 0 || ! S_ISREG (info.st_mode)))
    {
        ::close ((int) handle);
        handle = -1;
    }
    if (handle < 0)
        return;

    // flock belongs to the open file, so it also keeps two threads of one process apart.
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, timeoutMs);
    for (;;)
    {
        if (::flock ((int) handle, LOCK_EX | LOCK_NB) == 0)
        {
            held = true;
            return;
        }
        if (errno != EWOULDBLOCK && errno != EINTR)
            return;
        if (juce::Time::getMillisecondCounter() >= deadline)
        {
            busy = true;
            return;
        }
        juce::Thread::sleep (5);
    }
}

FileLock::~FileLock()
{
    if (handle >= 0)
        ::close ((int) handle); // releases the lock
}

} // namespace orvane::platform
