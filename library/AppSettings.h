#pragma once

#include "library/LibraryEntry.h"
#include "library/SettingsFile.h"
#include "platform/FileLock.h"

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
    file keep each other's changes; a changed file is read under that lock too, since on Windows
    a reader holding it open makes another host's save fail. A change that could not be written
    (the lock not had within its wait, a failed write) stays in memory and goes with the next
    save. A change that would make the file larger than its reader accepts is refused. A file
    that cannot be read is set aside by the next save, never written over; one read only in part
    (bytes that are not UTF-8) is copied aside before the first save writes over it. Message
    thread only. */
class AppSettings
{
public:
    /** lockTimeoutMs: how long a save or a read waits for another host's hold of the file. */
    explicit AppSettings (int lockTimeoutMs = platform::FileLock::defaultTimeoutMs);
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

    /** Removes the first equal favourite, or appends the entry. False when the addition was
        refused: the file would grow past what its reader accepts. */
    bool toggleFavourite (const LibraryEntry& entry);
    bool isFavourite (const LibraryEntry& entry);
    juce::Array<LibraryEntry> getFavourites();

    /** True while the last save failed: the file keeps its previous contents and the values
        stand in memory only, until a save succeeds. */
    bool lastSaveFailed() const { return saveProblem != Problem::none; }
    /** The status line's text while what the library shows is not what a restart would read
        (the last save failed, or the last change was refused for want of room); empty otherwise. */
    juce::String whatIsNotSaved() const;

    /** Once, then empty: the status line's text after an unreadable settings file was set
        aside, naming the file it became. */
    juce::String takeNotice();

    static constexpr int maxRecent = 25;

private:
    /** Why the last save failed. */
    enum class Problem
    {
        none,
        failed,   // folder read-only, disk full
        lockBusy, // another host kept the lock past the wait
        inUse,    // another program kept the file open past the wait (Windows)
        inTheWay, // something not ours at the lock's or the temporary file's name
        tooLarge  // the changes and another host's file together outgrow what the reader accepts
    };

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
    void reload();
    bool change (Change change);
    bool changeList (const juce::String& key, std::function<void (juce::Array<LibraryEntry>&)> edit);
    void store (const juce::String& key, const juce::String& value);
    void usePosition (const juce::String& key, const juce::String& value);
    bool hasUnsaved() const;
    void save();
    Problem writeUnderLock();
    bool setAside();
    bool keepCopy();
    juce::String valueOf (const juce::String& key, const juce::String& absent = {}) const;
    juce::File fileAt (const juce::String& key) const;

    const juce::File file;
    const int lockTimeoutMs;
    SettingsValues values;
    std::vector<Change> unsaved;
    SettingsValues unsavedPositions; // newest last, each image once
    FileStamp seen;
    bool unreadable = false; // the file last seen could not be read
    bool partlyRead = false; // the file last seen held bytes that read as U+FFFD
    bool refused = false;    // the last change would have outgrown the file
    Problem saveProblem = Problem::none;
    juce::File obstacle; // with Problem::inTheWay
    juce::String notice;
};

} // namespace orvane
