/*
 * Translates between kept paths and the raw bytes the system works with. listFolder opens the
 * folder by its native path, then passes each raw entry name through keptName; nativeFile goes the
 * other way, to be used right before a file call.
 */
#include "platform/FileNames.h"

#include <dirent.h>
#include <sys/stat.h>

namespace orvane::platform
{

juce::File nativeFile (const juce::File& file)
{
    const auto& kept = file.getFullPathName();
    if (! holdsKeptBytes (kept))
        return file;

    std::string bytes;
    for (auto t = kept.getCharPointer(); ! t.isEmpty();)
    {
        const auto c = t.getAndAdvance();
        // U+DCE9 goes out as the single byte 0xE9, while other characters are encoded as UTF-8
        // again.
        if (const auto byte = keptByte (c); byte >= 0)
        {
            bytes += (char) byte;
            continue;
        }
        char utf8[8] {};
        juce::CharPointer_UTF8 end (utf8);
        // write moves end past what it wrote, so its distance from utf8 is the character's length
        // in bytes.
        end.write (c);
        bytes.append (utf8, (size_t) (end.getAddress() - utf8));
    }
    // The bytes as they are, unchecked: the framework's file calls pass them to the system whole.
    const juce::String native (juce::CharPointer_UTF8 (bytes.data()),
                               juce::CharPointer_UTF8 (bytes.data() + bytes.size()));
    return juce::File::createFileWithoutCheckingPath (native);
}

std::vector<FolderEntry> listFolder (const juce::File& folder)
{
    std::vector<FolderEntry> entries;
    // A copy, because the pointer from toRawUTF8 would not outlive the temporary File.
    const std::string nativeFolder = nativeFile (folder).getFullPathName().toRawUTF8();
    auto* listing = ::opendir (nativeFolder.c_str());
    // A folder that cannot be opened looks the same to the caller as an empty one.
    if (listing == nullptr)
        return entries;

    // Built from the kept path, not the native one, so the entries are kept paths throughout.
    const auto keptFolder = juce::File::addTrailingSeparator (folder.getFullPathName());
    while (const auto* entry = ::readdir (listing))
    {
        const std::string name (entry->d_name);
        if (name == "." || name == "..")
            continue;

        // Links are followed, as the framework's listing does.
        bool isFolder = entry->d_type == DT_DIR;
        // Some file systems report no type, so stat decides there too. A link with no target
        // counts as a file.
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN)
        {
            struct stat info;
            isFolder = ::stat ((nativeFolder + "/" + name).c_str(), &info) == 0 && S_ISDIR (info.st_mode);
        }
        entries.push_back (
            { juce::File::createFileWithoutCheckingPath (keptFolder + keptName (name.data(), name.size())), isFolder });
    }
    ::closedir (listing);
    return entries;
}

} // namespace orvane::platform
