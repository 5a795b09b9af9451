#pragma once

#include "library/LibraryEntry.h"
#include "library/SettingsFile.h"

#include <filesystem>
#include <memory>

#include <juce_core/juce_core.h>

namespace orvane
{

/** What the library remembers for the user across sessions and hosts, in the framework's
    property-file XML in the user's application-data folder ("OrvanePlayer/OrvanePlayer.settings").

    The values live in memory; every change is written to the file at once, whole or not at all,
    except browser positions, which wait for savePositions or the next save. Changes and the list
    getters first re-read the file when it changed on disk since it was last read or written, so two
    hosts sharing it keep each other's changes. Message thread only. */
class AppSettings
{
public:
    AppSettings();
    /** Writes the positions not yet saved. */
    ~AppSettings();

    /** The one live object of the process, built on demand. Any thread. */
    static std::shared_ptr<AppSettings> getShared();

    /** "OrvanePlayer-index.json" beside the settings file. */
    juce::File getIndexFile() const;

    void setLastFolder (const juce::String& folderPath);
    juce::File getLastFolder() const;

    /** The empty text clears it. */
    void setLastImage (const juce::String& imagePath);
    juce::File getLastImage() const;

    /** Browser row last selected in a volume image; -1 when none was stored. Only the images
        whose rows changed most recently keep theirs (settingsfile::maxPositions). A new position
        stands in memory until savePositions or the next save: an arrow key held over an image's
        areas would otherwise wait for the disk at every step. */
    void setPosition (const juce::String& imagePath, int row);
    int getPosition (const juce::String& imagePath) const;
    void savePositions();

    void writeEntryList (const juce::String& key, const juce::Array<LibraryEntry>& entries);
    juce::Array<LibraryEntry> readEntryList (const juce::String& key) const;

    /** To the front with its own label, once; at most 25, newest first. */
    void addRecent (const LibraryEntry& entry);
    juce::Array<LibraryEntry> getRecent();

    /** Removes the first equal favourite, or appends the entry. */
    void toggleFavourite (const LibraryEntry& entry);
    bool isFavourite (const LibraryEntry& entry);
    juce::Array<LibraryEntry> getFavourites();

    /** True while the last write failed (folder read-only, disk full): the file keeps its previous
        contents and the values stand in memory only. */
    bool lastSaveFailed() const { return saveFailed; }

    static constexpr int maxRecent = 25;

private:
    /** What tells a changed file apart without reading it. */
    struct FileStamp
    {
        bool exists = false;
        std::uintmax_t size = 0;
        std::filesystem::file_time_type modified {};
        juce::uint64 identity = 0;
        bool operator== (const FileStamp& other) const;
    };

    static FileStamp stampOf (const juce::File& file);
    void reloadIfChanged();
    void store (const juce::String& key, const juce::String& value);
    void save();
    juce::String valueOf (const juce::String& key, const juce::String& absent = {}) const;
    juce::File fileAt (const juce::String& key) const;

    const juce::File file;
    SettingsValues values;
    SettingsValues unsavedPositions; // put back after a re-read until they are written
    FileStamp seen;
    bool saveFailed = false;
};

} // namespace orvane
