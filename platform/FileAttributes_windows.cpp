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
    const auto time =
        (juce::int64) (((juce::uint64) data.ftLastWriteTime.dwHighDateTime << 32) | data.ftLastWriteTime.dwLowDateTime);
    return (time - unixEpoch) / stepsPerMs;
}

} // namespace orvane::platform
