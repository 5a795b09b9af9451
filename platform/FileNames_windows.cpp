#include "platform/FileNames.h"

namespace orvane::platform
{

// Windows names are UTF-16, which the framework reads whole: a path is its own native path.
juce::File nativeFile (const juce::File& file)
{
    return file;
}

std::vector<FolderEntry> listFolder (const juce::File& folder)
{
    std::vector<FolderEntry> entries;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        entries.push_back ({ entry.getFile(), entry.isDirectory() });
    return entries;
}

} // namespace orvane::platform
