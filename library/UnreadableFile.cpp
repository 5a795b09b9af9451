#include "library/UnreadableFile.h"

#include <filesystem>
#include <map>

namespace orvane
{

juce::File setAsideUnreadable (const juce::File& file)
{
    namespace fs = std::filesystem;
    std::error_code error;
    auto path = fs::u8path (file.getFullPathName().toStdString());

    // A link to the user's own file elsewhere (a synced folder) stays, to be written through:
    // the file it leads to is set aside, beside it. A link to anything else goes itself.
    if (fs::is_symlink (fs::symlink_status (path, error)) && fs::is_regular_file (path, error))
        path = fs::canonical (path, error);
    if (error)
        return {};

    const juce::File moved (juce::String::fromUTF8 (path.u8string().c_str()));
    const auto prefix = moved.getFileName() + ".unreadable-";
    const auto folder = moved.getParentDirectory();

    std::map<int, fs::path> kept; // by number, oldest first
    for (fs::directory_iterator it (fs::u8path (folder.getFullPathName().toStdString()), error), last;
         ! error && it != last; it.increment (error))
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

    const auto target = folder.getChildFile (prefix + juce::String (kept.empty() ? 1 : kept.rbegin()->first + 1));
    fs::rename (path, fs::u8path (target.getFullPathName().toStdString()), error);
    return error ? juce::File() : target;
}

} // namespace orvane
