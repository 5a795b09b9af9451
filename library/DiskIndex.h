#pragma once

#include "library/IndexFile.h"
#include "platform/FileLock.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

#include <juce_events/juce_events.h>

namespace orvane
{

/** The names of every disk image under a folder: per image file the sound areas that
    decode, with their 16 patch and 32 tone names, kept in "OrvanePlayer-index.json".

    One background thread reads the file, then waits for scans: it walks a folder, decodes
    only new or changed files, drops the entries of files gone from a folder that is there,
    saves the file when something changed and sends a change message. The message thread
    never waits for it. Only that thread changes the entries, under the lock, so it reads them
    without the lock (to build the file's text); searches take the lock. What the thread uses
    is held by the thread too, so a read or scan stuck on a network folder can be left behind. */
class DiskIndex
{
public:
    using Entry = IndexEntry;
    using Volume = IndexVolume;

    enum class HitKind
    {
        volume = 0,
        patch = 1,
        tone = 2
    };

    struct Hit
    {
        juce::String path;
        int volume = 0;
        juce::String volumeName;
        HitKind kind = HitKind::volume;
        int slot = -1; // patch 0..15 or tone 0..31; -1 for a volume hit
        juce::String name;
        juce::String label; // the volume's name, the label of the disk's library entry
    };

    /** Reads nothing yet: the thread reads the file when it starts. */
    DiskIndex();
    /** Asks the thread to end and waits for it at most a second: a thread stuck on a network
        folder ends on its own later, without this object. */
    virtual ~DiskIndex();

    /** The one index of the process, its thread started, held until JUCE shuts down: closing
        an editor neither frees it nor waits for a scan. Any thread. */
    static std::shared_ptr<DiskIndex> getShared();
    /** Lets the process's index go, as JUCE's shutdown does; the next getShared builds a
        new one from the file. */
    static void releaseShared();

    /** Starts the thread, which reads the file and waits for scans. Message thread. */
    void startReading();

    /** Has the thread scan the folder's tree at low priority, after reading the file if it
        has not yet. A scan running ends at its next file, keeping and saving what it found.
        A folder that does not exist starts nothing. Never waits. Message thread. */
    void startScan (const juce::File& folder);

    /** True from startScan until the last scan asked for is over, cleared before its change
        message: the message can arrive while the thread is still running. Any thread. */
    bool isScanning() const;

    /** The folder of the scan asked for or running; empty when none is. Any thread. */
    juce::File getScanRoot() const;

    /** Whether the file has been read: until then searches find nothing. Any thread. */
    bool isLoaded() const;

    /** Whether the last save failed, the file left as it was: it could not be written, or
        another host kept its lock through every try. Any thread. */
    bool lastSaveFailed() const;

    /** Files checked by the current or last scan. Any thread. */
    int getFilesDone() const;

    /** Whether the index's thread has started and not yet ended. Any thread. */
    bool isThreadRunning() const;
    /** Asks the thread to end at its next step, as the destructor does. */
    void signalThreadShouldExit();

    /** What the library's status line should say once: the file could not be read and was
        set aside, or the index is full. Empty when there is nothing new. Any thread. */
    juce::String takeNotice();

    /** Names containing every blank-separated word of the query, ignoring case, in files
        whose path starts with root (plain text prefix; empty for all). Stops after the
        volume that brings the hits to 300. Message thread. */
    std::vector<Hit> search (const juce::String& query, const juce::String& root) const;

    /** Whether every word is in the text; both already in search form (searchForm). */
    static bool containsAllWords (const juce::StringArray& words, std::string_view text);

    // The steps of a scan, public so a test can act between them.

    /** The supported, visible image files under root, in walk order, each folder once, the
        system's own folders left out; nothing when root is not a folder or a stop was asked. */
    std::optional<juce::Array<juce::File>> walk (const juce::File& root) const;
    /** Decodes the file again when its time or size differs from its entry. A file gone or
        changed meanwhile stores nothing: its old entry stays for the next scan. */
    void checkFile (const juce::File& file);
    /** Nothing when a stop was asked between areas or the file changed while read. */
    std::optional<Entry> scanFile (const juce::File& file) const;
    /** Drops the entries under root that the walk did not find, whose files are gone from a
        folder that is there: one that still holds something, or is on the device the file
        was found on. A drive not mounted keeps its entries. */
    void prune (const juce::File& root, const juce::Array<juce::File>& found);
    /** Reads the file, unless the thread is asked to end meanwhile: then the index stays
        unread (isLoaded false) and keeps what it had. A file that cannot be read is set aside. */
    void load();
    /** When something changed since the last save, under the lock other hosts honour: the
        file as another host may have left it, with this index's changes on top, written whole;
        then this index takes the other host's entries. False when the file was not written:
        the changes stay for the next save. */
    bool save();

    juce::ChangeBroadcaster& broadcaster;

    static constexpr int searchHitLimit = 300;

protected:
    /** How the thread paces its saves; a test's own makes them quick and its clock its own. */
    struct SavePace
    {
        int lockWaitMs = platform::FileLock::defaultTimeoutMs; // each try at the file's lock
        int retryAfterMs = 3000;         // a save that met another host's lock tries again after this,
        int retries = 20;                // so many times at most (a minute or two), then says it failed
        juce::uint32 saveEveryMs = 5000; // a scan saves what it has after this long
        int saveEveryFiles = 5000;       // or after this many files checked
        std::function<juce::uint32()> clock = [] { return juce::Time::getMillisecondCounter(); };
    };

    class Work;
    /** An index on a state of the test's own: its hooks, its file's limit, its pace. */
    explicit DiskIndex (std::shared_ptr<Work> work);

private:
    const std::shared_ptr<Work> work;
    juce::CriticalSection& lock;
    const IndexEntries& entries;
};

/** What the index's thread uses, shared by the index and the thread: the entries, the file
    and the scan asked for, and the steps of reading, scanning and saving. */
class DiskIndex::Work
{
public:
    explicit Work (juce::int64 maxFileBytes = indexfile::maxFileBytes, SavePace pace = {});
    virtual ~Work() = default;

protected:
    /** One scan of root; ends at its next file when a stop or another scan is asked. */
    virtual void scan (const juce::File& root);
    /** Asked between the files of the read in load: the thread is to end. */
    virtual bool readShouldStop();
    /** The thread is to end. */
    bool exitAsked() const { return exitRequested; }

private:
    friend class DiskIndex;
    using Stamp = std::tuple<juce::int64, juce::int64, juce::uint64>; // time, size, inode
    enum class Saved
    {
        written, // or nothing to write
        busy,    // another holder kept the file's lock
        failed
    };

    bool start (const std::shared_ptr<Work>& self);
    void run();
    /** The thread is to end, or another scan was asked for. */
    bool stopAsked() const;
    std::optional<juce::Array<juce::File>> walk (const juce::File& root) const;
    void checkFile (const juce::File& file);
    std::optional<Entry> scanFile (const juce::File& file) const;
    void prune (const juce::File& root, const juce::Array<juce::File>& found);
    void load();
    Saved save();
    /** Saves while a scan goes on, now and then: a quit loses at most the last stretch. */
    void saveAsTheScanGoes();
    /** Saves; one that met another host's lock is tried again by the thread, and said to have
        failed only after the last try. */
    void saveOrRetryLater();
    /** Whether the entry can join without taking the file past its limit; says so once when not. */
    bool fits (const Entry& entry);
    /** Stores or drops (nothing) the path's entry, under the lock; noted for the next save. */
    void store (const juce::String& path, std::optional<Entry> entry);
    /** The other host's side after a save: entries of the written file that differ from these. */
    void takeOver (const IndexEntries& written);
    /** Moves the unreadable file aside and says where; false when it could not be moved. */
    bool setAside();
    void tell (const juce::String& text);
    Stamp currentFileStamp() const;

    const juce::File indexFile;
    const juce::int64 maxFileBytes;
    const SavePace pace;
    juce::ChangeBroadcaster broadcaster;
    juce::CriticalSection lock;
    IndexEntries entries;
    // Counts the changes of the entries, under the lock: every change of them counts, for
    // searchVolumes points into them.
    juce::uint64 entriesChanged = 0;
    /** A volume as searches walk them: in a list rather than a tree, its search forms at hand. */
    struct SearchVolume
    {
        std::string_view forms;
        const juce::String* path;
        const Volume* volume;
    };
    // All volumes in path order, made by a search when entriesChanged has moved on since.
    std::vector<SearchVolume> searchVolumes;
    juce::uint64 searchVolumesOf = ~juce::uint64 { 0 };
    std::set<juce::String> changedPaths; // since the last save; the thread's own
    // The file's time, size and inode when this index last read or wrote it: while they hold,
    // no other host has saved and a save need not read the file again. Nothing when the file
    // could not be read: a save must look at it again, never write over it.
    std::optional<Stamp> fileStamp;
    juce::int64 fileBytes = indexfile::emptyFileBytes; // what the entries take in the file
    bool full = false;
    int retriesLeft = 0;                    // of a save that met another host's lock
    juce::uint32 savedAt = 0, saveTook = 0; // the scan's last save, by the pace's clock
    int filesAtSave = 0;
    std::atomic<int> filesDone { 0 };
    std::atomic<bool> loaded { false };
    std::atomic<bool> saveFailed { false };

    juce::CriticalSection noticeLock;
    juce::String notice;

    juce::CriticalSection requestLock; // guards the two roots and scanning's setting
    juce::File requestedRoot;          // asked for, not yet taken by the thread
    juce::File runningRoot;
    std::atomic<bool> scanning { false };
    std::atomic<bool> requested { false };

    std::atomic<bool> running { false };
    std::atomic<bool> exitRequested { false };
    juce::WaitableEvent wake;
    juce::WaitableEvent ended { true };
};

} // namespace orvane
