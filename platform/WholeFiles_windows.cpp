#include "platform/WholeFiles.h"
#include "platform/WholeFilesNative.h"

#include <windows.h>

namespace orvane
{
namespace
{
/** Closes the handle on every way out. */
struct Handle
{
    explicit Handle (HANDLE h) : handle (h) {}
    ~Handle()
    {
        if (handle != INVALID_HANDLE_VALUE)
            CloseHandle (handle);
    }
    Handle (const Handle&) = delete;
    Handle& operator= (const Handle&) = delete;

    HANDLE handle;
};

bool writeAll (HANDLE file, const void* data, size_t numBytes)
{
    for (auto* bytes = static_cast<const char*> (data); numBytes > 0;)
    {
        const auto chunk = (DWORD) juce::jmin (numBytes, (size_t) 1 << 30);
        DWORD written = 0;
        if (! WriteFile (file, bytes, chunk, &written, nullptr) || written == 0)
            return false; // a full disk ends here
        bytes += written;
        numBytes -= written;
    }
    return true;
}
} // namespace

RegularFileReader::RegularFileReader (const juce::File& file, juce::int64 max) : maxBytes (max)
{
    // Shared for writing and deleting, so that a save of another host can replace the file meanwhile;
    // the type is checked on what was opened, never on the name.
    const auto in = CreateFileW (file.getFullPathName().toWideCharPointer(), GENERIC_READ,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    BY_HANDLE_FILE_INFORMATION info;
    if (in != INVALID_HANDLE_VALUE && GetFileType (in) == FILE_TYPE_DISK && GetFileInformationByHandle (in, &info)
        && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0
        && (((juce::int64) info.nFileSizeHigh << 32) | info.nFileSizeLow) <= maxBytes)
        handle = reinterpret_cast<std::intptr_t> (in);
    else if (in != INVALID_HANDLE_VALUE)
        CloseHandle (in);
}

RegularFileReader::~RegularFileReader()
{
    if (handle != -1)
        CloseHandle (reinterpret_cast<HANDLE> (handle));
}

juce::int64 RegularFileReader::read (void* destination, size_t size)
{
    DWORD got = 0;
    if (! ReadFile (reinterpret_cast<HANDLE> (handle), destination, (DWORD) juce::jmin (size, (size_t) 1 << 30), &got,
                    nullptr)
        || bytesRead + got > maxBytes)
        return -1;
    bytesRead += got;
    return got;
}

bool platform::writeThenRename (const juce::File& temporary, const juce::File& target, const void* data,
                                size_t numBytes)
{
    // Shared for deleting only: a second save of the same file cannot open it while this one
    // writes, and it can still be renamed while open. One left by a killed save is simply reused.
    const Handle out (CreateFileW (temporary.getFullPathName().toWideCharPointer(), GENERIC_WRITE | DELETE,
                                   FILE_SHARE_DELETE, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (out.handle == INVALID_HANDLE_VALUE)
        return false;

    // The file is renamed while open, so that no other save can take it in between.
    if (writeAll (out.handle, data, numBytes) && FlushFileBuffers (out.handle)
        && MoveFileExW (temporary.getFullPathName().toWideCharPointer(), target.getFullPathName().toWideCharPointer(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;

    FILE_DISPOSITION_INFO disposition {};
    disposition.DeleteFile = TRUE; // removed as the handle closes, whatever name it has by then
    SetFileInformationByHandle (out.handle, FileDispositionInfo, &disposition, sizeof (disposition));
    return false;
}

} // namespace orvane
