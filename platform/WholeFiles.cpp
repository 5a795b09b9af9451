#include "platform/WholeFiles.h"

#include <filesystem>

namespace orvane
{

bool isRegularFile (const juce::File& file)
{
    std::error_code ec;
    return std::filesystem::is_regular_file (std::filesystem::u8path (file.getFullPathName().toStdString()), ec);
}

std::optional<juce::MemoryBlock> readRegularFile (const juce::File& file, juce::int64 maxBytes)
{
    if (! isRegularFile (file) || file.getSize() > maxBytes)
        return std::nullopt;

    juce::FileInputStream in (file);
    if (! in.openedOk())
        return std::nullopt;

    // Read to the end rather than to the size seen at opening: another process may be replacing it.
    juce::MemoryBlock bytes;
    juce::MemoryOutputStream out (bytes, false);
    std::vector<char> buffer (1 << 16);
    for (int got; (got = in.read (buffer.data(), (int) buffer.size())) > 0;)
    {
        if ((juce::int64) out.getDataSize() + got > maxBytes)
            return std::nullopt;
        out.write (buffer.data(), (size_t) got);
    }
    out.flush();
    return bytes;
}

bool writeWholeFile (const juce::File& target, const void* data, size_t numBytes)
{
    // A link at the target would be replaced by the file itself, never followed elsewhere.
    if (target.isDirectory() || ! target.getParentDirectory().isDirectory())
        return false;

    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    const auto& file = temporary.getFile();
    {
        juce::FileOutputStream out (file);
        if (! out.openedOk())
            return false;

        // The stream does not report a short write; the size on disk does.
        const bool written = out.write (data, numBytes);
        out.flush();
        if (! written || ! out.getStatus().wasOk())
            return false;
    }

    return file.getSize() == (juce::int64) numBytes && temporary.overwriteTargetFileWithTemporary();
}

bool writeWholeFile (const juce::File& target, const juce::String& text)
{
    const auto utf8 = text.toRawUTF8();
    return writeWholeFile (target, utf8, std::strlen (utf8));
}

} // namespace orvane
