#include "library/UnreadableFile.h"

#include "platform/WholeFiles.h"

#include <filesystem>
#include <map>

namespace orvane
{
namespace
{
namespace fs = std::filesystem;

fs::path pathOf (const juce::File& file)
{
    return fs::u8path (file.getFullPathName().toStdString());
}

/** The file a link to a regular file leads to (the user's own file kept in a synced folder),
    or the path itself; nothing when that cannot be told. */
std::optional<juce::File> ownFile (const juce::File& file)
{
    std::error_code error;
    auto path = pathOf (file);
    if (fs::is_symlink (fs::symlink_status (path, error)) && fs::is_regular_file (path, error))
        path = fs::canonical (path, error);
    if (error)
        return std::nullopt;
    return juce::File (juce::String::fromUTF8 (path.u8string().c_str()));
}

/** "<name>.unreadable-<n>" beside the file, n one past the newest such file; the oldest go
    so that, with the new one, only maxUnreadableKept stay. */
juce::File nextKeptName (const juce::File& file)
{
    std::error_code error;
    const auto prefix = file.getFileName() + ".unreadable-";
    const auto folder = file.getParentDirectory();

    std::map<int, fs::path> kept; // by number, oldest first
    for (fs::directory_iterator it (pathOf (folder), error), last; ! error && it != last; it.increment (error))
    {
        const auto name = juce::String::fromUTF8 (it->path().filename().u8string().c_str());
        const auto number = name.fromFirstOccurrenceOf (prefix, false, false);
        if (name.startsWith (prefix) && number.isNotEmpty() && number.containsOnly ("0123456789")
            && number.length() < 9)
            kept.emplace (number.getIntValue(), it->path());
    }

    while ((int) kept.size() >= maxUnreadableKept)
    {
        fs::remove_all (kept.begin()->second, error); // a link goes, not what it points to
        kept.erase (kept.begin());
    }
    return folder.getChildFile (prefix + juce::String (kept.empty() ? 1 : kept.rbegin()->first + 1));
}
} // namespace

juce::File setAsideUnreadable (const juce::File& file)
{
    // A link to the user's own file elsewhere (a synced folder) stays, to be written through:
    // the file it leads to is set aside, beside it. A link to anything else goes itself.
    const auto moved = ownFile (file);
    if (! moved)
        return {};
    const auto target = nextKeptName (*moved);
    std::error_code error;
    fs::rename (pathOf (*moved), pathOf (target), error);
    return error ? juce::File() : target;
}

juce::File copyPartlyUnreadable (const juce::File& file, juce::int64 maxBytes)
{
    const auto original = ownFile (file);
    const auto bytes = original ? readRegularFile (*original, maxBytes) : std::nullopt;
    if (! bytes)
        return {};
    const auto copy = nextKeptName (*original);
    return writeWholeFile (copy, bytes->getData(), bytes->getSize(), Links::replace) ? copy : juce::File();
}

} // namespace orvane
