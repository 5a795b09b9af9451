/*
 * Asks Win32 directly with the path as it stands, since names here hold no kept bytes. Attributes
 * and times are read by path alone, while folderIdentity has to open a handle and close it again.
 * A failed call becomes the "unreadable" answer of each function: true, 0 or nothing.
 */
#include "platform/FileAttributes.h"

#include <windows.h>

namespace orvane::platform
{

bool isHiddenOrUnreadable (const juce::File& file)
{
    const auto attributes = GetFileAttributesW (file.getFullPathName().toWideCharPointer());
    return attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_HIDDEN) != 0;
}

juce::int64 lastWriteTimeMs (const juce::File& file)
{
    // FILETIME counts 100 ns steps from 1601-01-01; this is its value at 1970-01-01.
    constexpr juce::int64 unixEpoch = 116444736000000000LL;
    constexpr juce::int64 stepsPerMs = 10000;

    WIN32_FILE_ATTRIBUTE_DATA data;
    if (! GetFileAttributesExW (file.getFullPathName().toWideCharPointer(), GetFileExInfoStandard, &data))
        return 0;
    // The halves are joined as unsigned 64-bit values, as a 32-bit high half would lose its bits
    // in the shift.
    const auto time = (juce::int64) (((juce::uint64) data.ftLastWriteTime.dwHighDateTime << 32)
                                     | data.ftLastWriteTime.dwLowDateTime);
    // 116444736000015000 is 15000 steps past the epoch and gives 1 ms; the remainder is dropped.
    return (time - unixEpoch) / stepsPerMs;
}

// The handle asks for no read or write access and shares everything, so a folder in use elsewhere
// can still be identified.
std::optional<std::pair<juce::uint64, juce::uint64>> folderIdentity (const juce::File& folder)
{
    // Backup semantics: the only way to open a folder's handle.
    const auto handle = CreateFileW (folder.getFullPathName().toWideCharPointer(), 0,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return std::nullopt;

    BY_HANDLE_FILE_INFORMATION info;
    const bool read = GetFileInformationByHandle (handle, &info) != 0;
    // Closed before the result is looked at, so the failure path leaves no handle open.
    CloseHandle (handle);
    if (! read)
        return std::nullopt;
    return std::pair<juce::uint64, juce::uint64> { (juce::uint64) info.dwVolumeSerialNumber,
                                                   ((juce::uint64) info.nFileIndexHigh << 32) | info.nFileIndexLow };
}

bool isSystemFolder (const juce::File&)
{
    return false; // Windows has no made-up file systems among its folders
}

} // namespace orvane::platform
