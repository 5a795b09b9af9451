#include "library/AppSettings.h"

#include "platform/SharedInstance.h"
#include "platform/WholeFiles.h"

#include <juce_data_structures/juce_data_structures.h>

namespace orvane
{
namespace
{
const juce::String lastFolderKey ("lastFolder");
const juce::String lastImageKey ("lastImage");
const juce::String recentKey ("recent");
const juce::String favouritesKey ("favourites");

juce::File settingsFile()
{
    // Only the framework's rule for where a per-user property file lies.
    juce::PropertiesFile::Options options;
    options.applicationName = "OrvanePlayer";
    options.filenameSuffix = ".settings";
    options.folderName = "OrvanePlayer";
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    return options.getDefaultFile();
}

void putPosition (SettingsValues& values, const juce::String& key, const juce::String& value)
{
    // Newest last, so the oldest go first when the bound is reached.
    const auto isKey = [&] (const auto& v) { return v.first == key; };
    values.erase (std::remove_if (values.begin(), values.end(), isKey), values.end());
    values.emplace_back (key, value);
    settingsfile::keepNewestPositions (values);
}
} // namespace

bool AppSettings::FileStamp::operator== (const FileStamp& other) const
{
    return exists == other.exists && size == other.size && modified == other.modified && identity == other.identity;
}

AppSettings::FileStamp AppSettings::stampOf (const juce::File& file)
{
    // A FIFO or device has no size: it still gets a stamp, and the reader refuses it.
    std::error_code error;
    const auto path = std::filesystem::u8path (file.getFullPathName().toStdString());
    FileStamp stamp;
    stamp.modified = std::filesystem::last_write_time (path, error);
    if (error)
        return {};
    stamp.exists = true;
    stamp.size = std::filesystem::file_size (path, error);
    stamp.identity = file.getFileIdentifier(); // a file replaced by a rename within the clock's tick
    return stamp;
}

AppSettings::AppSettings() : file (settingsFile())
{
    reloadIfChanged();
}

AppSettings::~AppSettings()
{
    savePositions();
}

std::shared_ptr<AppSettings> AppSettings::getShared()
{
    return getSharedInstance<AppSettings>();
}

juce::File AppSettings::getIndexFile() const
{
    return file.getSiblingFile ("OrvanePlayer-index.json");
}

void AppSettings::reloadIfChanged()
{
    const auto stamp = stampOf (file);
    if (stamp == seen)
        return;
    seen = stamp;

    // A file that is gone or refused brings nothing new: the values in memory stand.
    if (const auto bytes = readRegularFile (file, settingsfile::maxBytes))
        if (auto read = settingsfile::read (bytes->getData(), bytes->getSize()))
        {
            values = std::move (*read);
            for (const auto& [key, value] : unsavedPositions)
                putPosition (values, key, value);
        }
}

void AppSettings::store (const juce::String& key, const juce::String& value)
{
    // Re-read first: saving writes the whole set, and another host may have changed the file.
    reloadIfChanged();

    const auto place = std::find_if (values.begin(), values.end(), [&] (const auto& v) { return v.first == key; });
    if (place != values.end() && place->second == value && ! saveFailed)
        return;

    if (place != values.end())
        place->second = value;
    else
        values.emplace_back (key, value);

    save();
}

void AppSettings::save()
{
    saveFailed = ! file.getParentDirectory().createDirectory().wasOk()
                 || ! writeWholeFile (file, settingsfile::write (values));
    if (saveFailed)
        return;
    seen = stampOf (file);
    unsavedPositions.clear();
}

juce::String AppSettings::valueOf (const juce::String& key, const juce::String& absent) const
{
    for (const auto& [name, value] : values)
        if (name == key)
            return value;
    return absent;
}

juce::File AppSettings::fileAt (const juce::String& key) const
{
    // Stored text is outside input: a relative path would resolve against the working folder.
    const auto path = valueOf (key);
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

void AppSettings::setLastFolder (const juce::String& folderPath)
{
    store (lastFolderKey, folderPath);
}

juce::File AppSettings::getLastFolder() const
{
    return fileAt (lastFolderKey);
}

void AppSettings::setLastImage (const juce::String& imagePath)
{
    store (lastImageKey, imagePath);
}

juce::File AppSettings::getLastImage() const
{
    return fileAt (lastImageKey);
}

void AppSettings::setPosition (const juce::String& imagePath, int row)
{
    reloadIfChanged();
    const auto key = settingsfile::positionPrefix + imagePath;
    const juce::String value (row);
    if (valueOf (key) == value)
        return;

    putPosition (values, key, value);
    putPosition (unsavedPositions, key, value);
}

int AppSettings::getPosition (const juce::String& imagePath) const
{
    return valueOf (settingsfile::positionPrefix + imagePath, "-1").getIntValue();
}

void AppSettings::savePositions()
{
    if (! unsavedPositions.empty())
        save();
}

void AppSettings::writeEntryList (const juce::String& key, const juce::Array<LibraryEntry>& entries)
{
    juce::StringArray lines;
    for (const auto& entry : entries)
        if (entry.canBeStored())
            lines.add (entry.toLine());
    store (key, lines.joinIntoString ("\n"));
}

juce::Array<LibraryEntry> AppSettings::readEntryList (const juce::String& key) const
{
    juce::StringArray lines;
    lines.addLines (valueOf (key));

    juce::Array<LibraryEntry> entries;
    for (const auto& line : lines)
        if (line.isNotEmpty())
            entries.add (LibraryEntry::fromLine (line));
    return entries;
}

void AppSettings::addRecent (const LibraryEntry& entry)
{
    if (! entry.canBeStored())
        return;

    auto recent = getRecent();
    recent.removeAllInstancesOf (entry);
    recent.insert (0, entry);
    recent.removeRange (maxRecent, recent.size());
    writeEntryList (recentKey, recent);
}

juce::Array<LibraryEntry> AppSettings::getRecent()
{
    reloadIfChanged();
    return readEntryList (recentKey);
}

void AppSettings::toggleFavourite (const LibraryEntry& entry)
{
    if (! entry.canBeStored())
        return;

    auto favourites = getFavourites();
    if (const auto index = favourites.indexOf (entry); index >= 0)
        favourites.remove (index);
    else
        favourites.add (entry);
    writeEntryList (favouritesKey, favourites);
}

bool AppSettings::isFavourite (const LibraryEntry& entry)
{
    return getFavourites().contains (entry);
}

juce::Array<LibraryEntry> AppSettings::getFavourites()
{
    reloadIfChanged();
    return readEntryList (favouritesKey);
}

} // namespace orvane
