#include "platform/FileAttributes.h"

#include <sys/stat.h>

namespace orvane::platform
{

bool isHiddenOrUnreadable (const juce::File& file)
{
    struct stat info;
    return file.getFileName().startsWithChar ('.') || stat (file.getFullPathName().toRawUTF8(), &info) != 0;
}

juce::int64 lastWriteTimeMs (const juce::File& file)
{
    struct stat info;
    if (stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return 0;
    return (juce::int64) info.st_mtim.tv_sec * 1000 + info.st_mtim.tv_nsec / 1000000;
}

} // namespace orvane::platform
