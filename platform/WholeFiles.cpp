#include "platform/WholeFiles.h"

#include "platform/FileNames.h"
#include "platform/WholeFilesNative.h"

#include <filesystem>
#include <vector>

namespace orvane
{
using platform::nativeFile;

namespace
{
constexpr int maxLinkHops = 40; // as the kernel allows; more is a loop

/** The file a chain of links ends at (itself when it is no link); nothing for a loop. */
std::optional<juce::File> finalTarget (juce::File file)
{
    for (int hops = 0; file.isSymbolicLink(); ++hops)
    {
        const auto next = file.getLinkedTarget();
        if (next == file) // a reparse point that is no link (a cloud placeholder on Windows)
            break;
        if (hops == maxLinkHops)
            return std::nullopt;
        file = next;
    }
    return file;
}

/** Earlier versions wrote through hidden files named ".<stem>_temp<hex><extension>" beside the
    target, which a killed save left for ever. Only those a minute old go: a host still running
    an earlier version may be writing one now. */
void removeEarlierTemporaryFiles (const juce::File& target)
{
    const auto prefix = "." + target.getFileNameWithoutExtension() + "_temp";
    const auto extension = target.getFileExtension();
    const auto old = juce::Time::getCurrentTime() - juce::RelativeTime::minutes (1);

    for (const auto& file :
         target.getParentDirectory().findChildFiles (juce::File::findFiles, false, prefix + "*" + extension))
    {
        const auto name = file.getFileName();
        const auto number = name.substring (prefix.length(), name.length() - extension.length());
        if (name.startsWith (prefix) && name.endsWith (extension) && number.length() >= 1 && number.length() <= 8
            && number.containsOnly ("0123456789abcdef") && ! file.isSymbolicLink()
            && file.getLastModificationTime() < old)
            file.deleteFile();
    }
}
} // namespace

std::optional<juce::MemoryBlock> readRegularFile (const juce::File& file, juce::int64 maxBytes)
{
    RegularFileReader in (file, maxBytes);
    if (! in.isOpen())
        return std::nullopt;
    // Read straight into a block of the size the file had, one byte more to meet its end: a
    // large file is neither copied nor grown on the way.
    juce::MemoryBlock bytes ((size_t) juce::jlimit<juce::int64> (0, maxBytes, nativeFile (file).getSize()) + 1);
    size_t used = 0;
    for (;;)
    {
        if (used == bytes.getSize())
            bytes.ensureSize (used * 2);
        const auto got = in.read (static_cast<char*> (bytes.getData()) + used, bytes.getSize() - used);
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        used += (size_t) got;
    }
    bytes.setSize (used);
    return bytes;
}

bool isRegularFile (const juce::File& file)
{
    std::error_code ec;
    return std::filesystem::is_regular_file (std::filesystem::u8path (
                                                 nativeFile (file).getFullPathName().toStdString()),
                                             ec);
}

WriteResult writeWholeFile (const juce::File& target, const void* data, size_t numBytes, Links links)
{
    // Only a link to a file (or to none yet) is written through: a link to a device or a FIFO,
    // or a loop of links, is replaced like any other name, never written into.
    auto file = target;
    if (links == Links::follow)
        if (const auto end = finalTarget (target); end && (isRegularFile (*end) || ! end->exists()))
            file = *end;

    if (file.isDirectory() || ! file.getParentDirectory().isDirectory())
        return { WriteResult::Failure::failed };

    removeEarlierTemporaryFiles (target);

    // One fixed name per file, so a save killed half-way leaves one file the next save takes over.
    const auto temporary = file.getSiblingFile ("." + file.getFileName() + ".tmp");
    return platform::writeThenRename (temporary, file, data, numBytes);
}

WriteResult writeWholeFile (const juce::File& target, const juce::String& text, Links links)
{
    const auto utf8 = text.toRawUTF8();
    return writeWholeFile (target, utf8, std::strlen (utf8), links);
}

} // namespace orvane
