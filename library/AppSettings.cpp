#include "library/AppSettings.h"

#include "library/SharedInstance.h"

namespace orvane
{
namespace
{
const juce::String lastFolderKey ("lastFolder");
const juce::String lastImageKey ("lastImage");
const juce::String positionPrefix ("pos:");
const juce::String recentKey ("recent");
const juce::String favouritesKey ("favourites");

juce::PropertiesFile::Options settingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "OrvanePlayer";
    options.filenameSuffix = ".settings";
    options.folderName = "OrvanePlayer";
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    return options;
}
} // namespace

AppSettings::AppSettings()
    : properties (std::make_unique<juce::PropertiesFile> (settingsOptions()))
{
}

std::shared_ptr<AppSettings> AppSettings::getShared()
{
    return getSharedInstance<AppSettings>();
}

juce::File AppSettings::getIndexFile() const
{
    return properties->getFile().getSiblingFile ("OrvanePlayer-index.json");
}

void AppSettings::store (const juce::String& key, const juce::String& value)
{
    // Re-read first: saving writes the whole set, and another host may have changed the file.
    const juce::ScopedLock sl (properties->getLock());
    properties->reload();
    properties->setValue (key, value);
    properties->saveIfNeeded();
}

juce::File AppSettings::fileAt (const juce::String& key) const
{
    // Stored text is outside input: a relative path would resolve against the working folder.
    const auto path = properties->getValue (key);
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
    store (positionPrefix + imagePath, juce::String (row));
}

int AppSettings::getPosition (const juce::String& imagePath) const
{
    return properties->getIntValue (positionPrefix + imagePath, -1);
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
    lines.addLines (properties->getValue (key));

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
    properties->reload();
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
    properties->reload();
    return readEntryList (favouritesKey);
}

} // namespace orvane
