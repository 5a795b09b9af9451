#pragma once

#include "library/LibraryEntry.h"
#include "library/SettingsFile.h"

#include <filesystem>
#include <functional>
#include <memory>

#include <juce_core/juce_core.h>

namespace orvane
{

/** What the library remembers for the user across sessions and hosts, in the framework's
    property-file XML in the user's application-data folder ("OrvanePlayer/OrvanePlayer.settings").

    The values live in memory; every change is written to the file at once, whole or not at all,
    except browser positions, which wait for savePositions or the next save. The list getters
    first re-read the file when it changed on disk since it was last read or written. Each save
    takes the file's lock between processes, re-reads the file when another host changed it,
    applies every change not yet written to what it read and writes that, so hosts sharing the
    file keep each other's changes. A change that could not be written (the lock not had within
    its wait, a failed write) stays in memory and goes with the next save. A file that cannot be
    read is set aside by the next save, never written over. Message thread only. */
class AppSettings
{
public:
    AppSettings();
    /** Writes the changes not yet saved. */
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
        used most recently keep theirs (settingsfile::maxPositions): setting or reading a
        position is a use. A position and its use stand in memory until savePositions or the
        next save: an arrow key held over an image's areas would otherwise wait for the disk at
        every step. */
    void setPosition (const juce::String& imagePath, int row);
    int getPosition (const juce::String& imagePath);
    /** Writes the positions, and any other change not yet saved. */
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

    /** True while the last save failed (folder read-only, disk full, or another host kept the
        lock past its wait): the file keeps its previous contents and the values stand in memory
        only, until a save succeeds. */
    bool lastSaveFailed() const { return saveFailed; }
    /** Whether the last save failed only because another host kept the lock past its wait. */
    bool lastSaveWaitedForAnotherHost() const { return lockWasBusy; }

    /** Once, then empty: the status line's text after an unreadable settings file was set
        aside, naming the file it became. */
    juce::String takeNotice();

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

    /** A change of one key's text, made again on each fresh read of the file until it is written. */
    struct Change
    {
        juce::String key;
        std::function<juce::String (const juce::String&)> apply;
        bool applyTo (SettingsValues& values) const; // true when it changed them
    };

    static FileStamp stampOf (const juce::File& file);
    void reloadIfChanged();
    void change (Change change);
    void changeList (const juce::String& key, std::function<void (juce::Array<LibraryEntry>&)> edit);
    void store (const juce::String& key, const juce::String& value);
    void usePosition (const juce::String& key, const juce::String& value);
    bool hasUnsaved() const;
    void save();
    bool setAside();
    juce::String valueOf (const juce::String& key, const juce::String& absent = {}) const;
    juce::File fileAt (const juce::String& key) const;

    const juce::File file;
    SettingsValues values;
    std::vector<Change> unsaved;
    SettingsValues unsavedPositions; // newest last, each image once
    FileStamp seen;
    bool unreadable = false; // the file last seen could not be read
    bool saveFailed = false;
    bool lockWasBusy = false;
    juce::String notice;
};

} // namespace orvane
