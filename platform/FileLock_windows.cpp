#include "platform/FileLock.h"

#include <windows.h>

namespace orvane::platform
{

FileLock::FileLock (const juce::File& target, int timeoutMs)
{
    const auto path = target.getFullPathName() + ".lock";
    const auto file = CreateFileW (path.toWideCharPointer(), GENERIC_READ | GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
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
