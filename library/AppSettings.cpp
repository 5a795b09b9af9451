/*
 * Keeps settings as key and text pairs in memory and merges them with a file that other hosts also
 * write. List edits and single values become functions from old text to new text: change tries one
 * on a copy, queues it and saves. The save takes the lock, reloads if the file's stamp differs,
 * replays the queue over what it read and writes the result. Browser positions bypass change and
 * wait in a queue of their own. Both queues empty only after a successful write, so a failed save
 * is made good by a later one.
 */
#include "library/AppSettings.h"

#include "library/UnreadableFile.h"
#include "platform/SharedInstance.h"
#include "platform/WholeFiles.h"
#include "plugin/Utf8Text.h"

#include <cstring>

#include <juce_data_structures/juce_data_structures.h>

namespace orvane
{
namespace
{
const juce::String lastFolderKey ("lastFolder");
const juce::String lastImageKey ("lastImage");
const juce::String recentKey ("recent");
const juce::String favouritesKey ("favourites");
const juce::String settingsFullText ("SETTINGS FULL: REMOVE SOME FAVOURITES");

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

// Gives end() for an absent key. The iterator does not survive an erase or append on the same
// list.
SettingsValues::iterator findKey (SettingsValues& values, const juce::String& key)
{
    return std::find_if (values.begin(), values.end(), [&] (const auto& v) { return v.first == key; });
}

// Erasing before appending keeps each key once and moves a reused one to the end. It serves both
// the values and the queue of unsaved positions, so both stay in order of use.
void putPosition (SettingsValues& values, const juce::String& key, const juce::String& value)
{
    // Newest last, so those used longest ago go first when the bound is reached.
    const auto isKey = [&] (const auto& v) { return v.first == key; };
    values.erase (std::remove_if (values.begin(), values.end(), isKey), values.end());
    values.emplace_back (key, value);
    settingsfile::keepNewestPositions (values);
}

juce::Array<LibraryEntry> entriesOf (const juce::String& text)
{
    juce::StringArray lines;
    lines.addLines (text);

    juce::Array<LibraryEntry> entries;
    for (const auto& line : lines)
        if (line.isNotEmpty())
            entries.add (LibraryEntry::fromLine (line));
    return entries;
}

// The inverse of entriesOf, one line to an entry. An entry that cannot be stored is left out
// rather than written as a line that would not read back.
juce::String linesOf (const juce::Array<LibraryEntry>& entries)
{
    juce::StringArray lines;
    for (const auto& entry : entries)
        if (entry.canBeStored())
            lines.add (entry.toLine());
    return lines.joinIntoString ("\n");
}
} // namespace

// Two stamps of a missing file are equal, since stampOf gives the default stamp for both: a file
// that stays missing is not reloaded again and again.
bool AppSettings::FileStamp::operator== (const FileStamp& other) const
{
    return exists == other.exists && size == other.size && modified == other.modified && identity == other.identity;
}

// An absent key is handed the empty text and counts as changed even when the result is empty too,
// because the key itself is new.
bool AppSettings::Change::applyTo (SettingsValues& values) const
{
    const auto place = findKey (values, key);
    if (place == values.end())
    {
        values.emplace_back (key, apply ({}));
        return true;
    }
    auto text = apply (place->second);
    const bool changed = text != place->second;
    place->second = std::move (text);
    return changed;
}

AppSettings::FileStamp AppSettings::stampOf (const juce::File& file)
{
    // A FIFO or device has no size: it still gets a stamp, and the reader refuses it.
    std::error_code error;
    const auto path = std::filesystem::u8path (file.getFullPathName().toStdString());
    FileStamp stamp;
    stamp.modified = std::filesystem::last_write_time (path, error);
    // A file whose time cannot be read counts as missing. An error from the size below is let
    // pass, so that what has no size still differs from a missing file.
    if (error)
        return {};
    stamp.exists = true;
    stamp.size = std::filesystem::file_size (path, error);
    stamp.identity = file.getFileIdentifier(); // a file replaced by a rename within the clock's tick
    return stamp;
}

AppSettings::AppSettings (int timeoutMs) : file (settingsFile()), lockTimeoutMs (timeoutMs)
{
    // The default stamp stands for a missing file, so on a first run nothing is read and the
    // values start empty.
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

juce::String AppSettings::takeNotice()
{
    return std::exchange (notice, {});
}

void AppSettings::reloadIfChanged()
{
    // Comparing stamps first spares the getters the lock and the parse while the file stands
    // unchanged.
    if (stampOf (file) == seen)
        return;

    // Under the lock: on Windows a reader holding the file open makes another host's save
    // fail. Without it (another host keeps it, a read-only folder) the file is read all the same.
    const platform::FileLock lock (file, lockTimeoutMs);
    reload();
}

void AppSettings::reload()
{
    // Stamped again, as the file may have changed during the wait for the lock, and before the
    // read: a write landing during the read then shows as a new stamp next time.
    const auto stamp = stampOf (file);
    if (stamp == seen)
        return;
    // Recorded before the outcome is known, so an unreadable file is not read again at every call,
    // only once it changes.
    seen = stamp;
    unreadable = false;
    partlyRead = false;

    // A file that is gone or unreadable brings nothing new: the values in memory stand.
    if (! stamp.exists)
        return;
    const auto bytes = readRegularFile (file, settingsfile::maxBytes);
    auto read = bytes ? settingsfile::read (bytes->getData(), bytes->getSize()) : std::nullopt;
    if (! read)
    {
        unreadable = true;
        return;
    }

    const auto* text = static_cast<const char*> (bytes->getData());
    // A zero byte counts as damage as well, even in otherwise valid UTF-8.
    partlyRead = ! isWellFormedUtf8 (text, bytes->getSize()) || std::memchr (text, 0, bytes->getSize()) != nullptr;
    values = std::move (*read);
    // Replayed in the order made, over the other host's values. If the file now lists favourite Y
    // and adding X is still unsaved, the list becomes Y, X.
    for (const auto& c : unsaved)
        c.applyTo (values);
    // Oldest first, so this session's latest position also ends up newest in the merged list.
    for (const auto& [key, value] : unsavedPositions)
        putPosition (values, key, value);
}

bool AppSettings::hasUnsaved() const
{
    return ! unsaved.empty() || ! unsavedPositions.empty();
}

// False means refused for want of room, and nothing else. A change that was accepted but could not
// be written still returns true and shows in lastSaveFailed.
bool AppSettings::change (Change c)
{
    // Re-read first: the change must stand on what another host may have written.
    reloadIfChanged();
    // Tried on a copy, so a refused change leaves the values as they were.
    auto changed = values;
    // A change without effect writes nothing, unless earlier ones still wait: then it goes on and
    // gives them another try.
    if (! c.applyTo (changed) && ! hasUnsaved())
        return true;

    // Never a file the next session would refuse, and set aside with every favourite in it. A
    // change that shrinks its value goes: it makes room, and a save checks the whole again.
    const auto old = findKey (values, c.key);
    // A new key counts as growing. The lookup in the copy cannot miss, since applyTo has just put
    // the key there.
    const auto grows = old == values.end()
                       || old->second.getNumBytesAsUTF8() < findKey (changed, c.key)->second.getNumBytesAsUTF8();
    if (grows && (juce::int64) settingsfile::write (changed).getNumBytesAsUTF8() > settingsfile::maxBytes)
    {
        refused = true;
        return false;
    }

    refused = false;
    values = std::move (changed);
    // Queued before the save: a reload inside it replaces the values with the file's, and only
    // queued changes are put back on top.
    unsaved.push_back (std::move (c));
    save();
    return true;
}

// The edit may run several times, first on the copy and again at each reload until it is written.
// It must therefore own what it captures and give a sensible result on a list it has not seen
// before.
bool AppSettings::changeList (const juce::String& key, std::function<void (juce::Array<LibraryEntry>&)> edit)
{
    return change ({ key, [edit = std::move (edit)] (const juce::String& text)
                     {
                         auto entries = entriesOf (text);
                         edit (entries);
                         return linesOf (entries);
                     } });
}

// Ignores the old text, so on a replay this value replaces whatever another host stored under the
// key.
void AppSettings::store (const juce::String& key, const juce::String& value)
{
    change ({ key, [value] (const juce::String&) { return value; } });
}

void AppSettings::save()
{
    saveProblem = writeUnderLock();
    // On failure both queues and the old stamp stay, which is what the next save needs to try
    // again.
    if (saveProblem != Problem::none)
        return;
    // Stamped anew so that this object's own write is not taken for another host's.
    seen = stampOf (file);
    unsaved.clear();
    unsavedPositions.clear();
}

AppSettings::Problem AppSettings::writeUnderLock()
{
    if (! file.getParentDirectory().createDirectory().wasOk())
        return Problem::failed;

    // Without the lock (another host keeps it, or the folder is read-only) the change waits.
    const platform::FileLock lock (file, lockTimeoutMs);
    if (! lock.isHeld())
    {
        obstacle = lock.getLockFile();
        return lock.wasBusy() ? Problem::lockBusy : lock.wasBlocked() ? Problem::inTheWay : Problem::failed;
    }

    // Must come before the text is made: the text written has to include what another host saved
    // before this lock was had.
    reload();
    const auto text = settingsfile::write (values);
    // The check in change saw only the values known then. Another host's additions merged by the
    // reload can push the whole past the limit.
    if ((juce::int64) text.getNumBytesAsUTF8() > settingsfile::maxBytes)
        return Problem::tooLarge;
    // The old contents must be safe under another name before the write replaces them; if that
    // fails, nothing is written.
    if ((unreadable && ! setAside()) || (partlyRead && ! keepCopy()))
        return Problem::failed;

    const auto written = writeWholeFile (file, text);
    obstacle = written.obstacle;
    if (written.failure == WriteResult::Failure::inUse)
        return Problem::inUse;
    if (written.failure == WriteResult::Failure::inTheWay)
        return Problem::inTheWay;
    return written ? Problem::none : Problem::failed;
}

// A failed save is told before a refused change, and the refusal shows only once saving works.
juce::String AppSettings::whatIsNotSaved() const
{
    switch (saveProblem)
    {
        case Problem::none:
            break;
        case Problem::failed:
            return "SETTINGS NOT SAVED: FOLDER READ-ONLY OR DISK FULL";
        case Problem::lockBusy:
            return "SETTINGS NOT SAVED YET: IN USE BY ANOTHER HOST";
        case Problem::inUse:
            return "SETTINGS NOT SAVED YET: FILE OPEN IN ANOTHER PROGRAM";
        case Problem::inTheWay:
            return "SETTINGS NOT SAVED: " + obstacle.getFileName().toUpperCase() + " IS IN THE WAY";
        case Problem::tooLarge:
            return settingsFullText;
    }
    return refused ? settingsFullText : juce::String();
}

bool AppSettings::setAside()
{
    const auto keptAs = setAsideUnreadable (file);
    if (keptAs == juce::File())
        return false;
    notice = "SETTINGS UNREADABLE: MOVED TO " + keptAs.getFileName().toUpperCase();
    unreadable = false;
    // The file has left its place, so the stamp becomes that of a missing file. Should the write
    // that follows fail, the next reload finds nothing new and the values in memory stand.
    seen = {};
    return true;
}

bool AppSettings::keepCopy()
{
    const auto copy = copyPartlyUnreadable (file, settingsfile::maxBytes);
    if (copy == juce::File())
        return false;
    notice = "SETTINGS PARTLY UNREADABLE: COPIED TO " + copy.getFileName().toUpperCase();
    // Cleared at once, so a failed write after this does not lead to a second copy at the next
    // try. The original stays in place, and its stamp still holds.
    partlyRead = false;
    return true;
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

void AppSettings::usePosition (const juce::String& key, const juce::String& value)
{
    // The list also holds other keys, so the newest position is the last one with the prefix, not
    // simply the last element.
    const auto newest = std::find_if (values.rbegin(), values.rend(),
                                      [] (const auto& v) { return v.first.startsWith (settingsfile::positionPrefix); });
    // With A at row 3 and then B at row 5, setting B to 5 again does nothing and leaves nothing to
    // save. Setting A to 3 goes on, because it makes A the newest.
    if (newest != values.rend() && newest->first == key && newest->second == value)
        return;

    putPosition (values, key, value);
    putPosition (unsavedPositions, key, value);
}

void AppSettings::setPosition (const juce::String& imagePath, int row)
{
    reloadIfChanged();
    usePosition (settingsfile::positionPrefix + imagePath, juce::String (row));
}

// Reading counts as a use and may queue a position to be saved. Unlike setPosition it does not
// look at the file first.
int AppSettings::getPosition (const juce::String& imagePath)
{
    const auto key = settingsfile::positionPrefix + imagePath;
    const auto place = findKey (values, key);
    if (place == values.end())
        return -1;
    // A copy, because usePosition may erase and append elements, after which place is no longer
    // valid.
    const auto row = place->second;
    usePosition (key, row);
    return row.getIntValue();
}

void AppSettings::savePositions()
{
    if (hasUnsaved())
        save();
}

void AppSettings::writeEntryList (const juce::String& key, const juce::Array<LibraryEntry>& entries)
{
    store (key, linesOf (entries));
}

juce::Array<LibraryEntry> AppSettings::readEntryList (const juce::String& key) const
{
    return entriesOf (valueOf (key));
}

void AppSettings::addRecent (const LibraryEntry& entry)
{
    if (! entry.canBeStored())
        return;

    changeList (recentKey,
                [entry] (juce::Array<LibraryEntry>& recent)
                {
                    // Equal entries go first, so the new one stands once, with its own label. With
                    // 25 others listed the insert makes 26, and the cut from index 25 drops the
                    // oldest; a shorter list loses nothing.
                    recent.removeAllInstancesOf (entry);
                    recent.insert (0, entry);
                    recent.removeRange (maxRecent, recent.size());
                });
}

juce::Array<LibraryEntry> AppSettings::getRecent()
{
    reloadIfChanged();
    return readEntryList (recentKey);
}

bool AppSettings::toggleFavourite (const LibraryEntry& entry)
{
    // An entry that cannot be stored changes nothing, yet returns true, as false is kept for a
    // full file.
    if (! entry.canBeStored())
        return true;

    // What the musician saw decides; made again on another host's list, it adds or removes once.
    const bool add = ! isFavourite (entry);
    // If another host has added the same entry meanwhile, the replay finds it with add set and
    // does nothing, so it is not listed twice. A plain toggle would have removed it.
    return changeList (favouritesKey,
                       [entry, add] (juce::Array<LibraryEntry>& favourites)
                       {
                           if (const auto index = favourites.indexOf (entry); index >= 0 && ! add)
                               favourites.remove (index);
                           else if (index < 0 && add)
                               favourites.add (entry);
                       });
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
