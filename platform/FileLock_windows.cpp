#include "platform/FileLock.h"
#include "platform/WholeFilesNative.h"

#include <windows.h>

namespace orvane::platform
{

FileLock::FileLock (const juce::File& target, int timeoutMs)
    : lockFile (target.getFullPathName() + ".lock"), handle ((std::intptr_t) INVALID_HANDLE_VALUE)
{
    if (! platform::takeBackName (lockFile))
    {
        blocked = true;
        return;
    }
    // A link that takes the name meanwhile is opened as itself, never followed.
    auto file = CreateFileW (lockFile.getFullPathName().toWideCharPointer(), GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file != INVALID_HANDLE_VALUE && GetFileType (file) != FILE_TYPE_DISK)
    {
        CloseHandle (file);
        file = INVALID_HANDLE_VALUE;
    }
    handle = (std::intptr_t) file;
    if (file == INVALID_HANDLE_VALUE)
        return;

    // A byte-range lock belongs to the handle, so it also keeps two threads of one process apart.
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, timeoutMs);
    for (;;)
    {
        OVERLAPPED start {};
        if (LockFileEx (file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &start))
        {
            held = true;
            return;
        }
        if (GetLastError() != ERROR_LOCK_VIOLATION)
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
    if ((HANDLE) handle != INVALID_HANDLE_VALUE)
        CloseHandle ((HANDLE) handle); // releases the lock
}

} // namespace orvane::platform
