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

bool platform::takeBackName (const juce::File& name)
{
    // What the name itself is, never what a link there leads to.
    WIN32_FIND_DATAW found;
    const auto path = name.getFullPathName();
    const auto search = FindFirstFileW (path.toWideCharPointer(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return true; // nothing there; the open that follows tells anything else
    FindClose (search);

    // A folder goes only when empty; a link to a folder goes itself, never what it leads to.
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return RemoveDirectoryW (path.toWideCharPointer()) != 0;
    // A link to a file; other reparse points (a cloud placeholder) are files of ours.
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && found.dwReserved0 == IO_REPARSE_TAG_SYMLINK)
        return DeleteFileW (path.toWideCharPointer()) != 0;
    return true;
}

namespace
{
/** What the replaced file keeps, as the Linux side keeps its mode. */
constexpr DWORD keptAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM
                                 | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
/** How long a target another program has open (a backup tool, an older host reading it) is waited for. */
constexpr int renameWaitMs = 500;
constexpr int renameStepMs = 10;

/** The kept attributes as the setters take them: no attribute at all is "normal" (0 would leave them as they are). */
DWORD settable (DWORD attributes)
{
    attributes &= keptAttributes;
    return attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
}

bool setAttributes (HANDLE file, DWORD attributes, const FILETIME* created)
{
    FILE_BASIC_INFO info {}; // times left at 0 stay as they are
    info.FileAttributes = settable (attributes);
    if (created != nullptr)
        info.CreationTime.QuadPart = (LONGLONG) (((ULONGLONG) created->dwHighDateTime << 32) | created->dwLowDateTime);
    return SetFileInformationByHandle (file, FileBasicInfo, &info, sizeof (info)) != 0;
}

/** Renames over the target; Windows refuses while another program has it open, so that is waited out a moment. */
WriteResult::Failure renameOver (const juce::String& from, const juce::String& to)
{
    for (int waited = 0;; waited += renameStepMs)
    {
        if (MoveFileExW (from.toWideCharPointer(), to.toWideCharPointer(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return WriteResult::Failure::none;
        const auto error = GetLastError();
        const bool open = error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED;
        if (! open)
            return WriteResult::Failure::failed;
        if (waited >= renameWaitMs)
            return WriteResult::Failure::inUse;
        Sleep (renameStepMs);
    }
}
} // namespace

WriteResult platform::writeThenRename (const juce::File& temporary, const juce::File& target, const void* data,
                                       size_t numBytes)
{
    if (! takeBackName (temporary))
        return { WriteResult::Failure::inTheWay, temporary };

    // Shared for deleting only: a second save of the same file cannot open it while this one
    // writes, and it can still be renamed while open. One left by a killed save is simply reused,
    // once it is no longer hidden or read-only as its target was: Windows refuses to replace that.
    const auto temporaryPath = temporary.getFullPathName();
    const auto create = [&]
    {
        return CreateFileW (temporaryPath.toWideCharPointer(), GENERIC_WRITE | DELETE, FILE_SHARE_DELETE, nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    };
    Handle out (create());
    if (out.handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED
        && SetFileAttributesW (temporaryPath.toWideCharPointer(), FILE_ATTRIBUTE_NORMAL))
        out.handle = create();
    if (out.handle == INVALID_HANDLE_VALUE)
        return { GetLastError() == ERROR_SHARING_VIOLATION ? WriteResult::Failure::inUse
                                                           : WriteResult::Failure::failed };

    // The target's attributes and creation time go with the new contents. A read-only target
    // is replaced and stays read-only, as on Linux; Windows replaces it only once it is not.
    const auto targetPath = target.getFullPathName();
    WIN32_FILE_ATTRIBUTE_DATA existing {};
    const bool replacing = GetFileAttributesExW (targetPath.toWideCharPointer(), GetFileExInfoStandard, &existing);
    const auto kept = replacing ? existing.dwFileAttributes : 0;
    const bool readOnly = (kept & FILE_ATTRIBUTE_READONLY) != 0;

    auto failure = WriteResult::Failure::failed;
    if (writeAll (out.handle, data, numBytes) && FlushFileBuffers (out.handle)
        && (! replacing || setAttributes (out.handle, kept, &existing.ftCreationTime))
        && (! readOnly
            || SetFileAttributesW (targetPath.toWideCharPointer(), settable (kept & ~FILE_ATTRIBUTE_READONLY))))
    {
        // The file is renamed while open, so that no other save can take it in between.
        failure = renameOver (temporaryPath, targetPath);
        if (failure == WriteResult::Failure::none)
            return {};
        if (readOnly)
            SetFileAttributesW (targetPath.toWideCharPointer(), settable (kept));
    }

    setAttributes (out.handle, FILE_ATTRIBUTE_NORMAL, nullptr); // a read-only file cannot be deleted
    FILE_DISPOSITION_INFO disposition {};
    disposition.DeleteFile = TRUE; // removed as the handle closes, whatever name it has by then
    SetFileInformationByHandle (out.handle, FileDispositionInfo, &disposition, sizeof (disposition));
    return { failure };
}

} // namespace orvane
