#pragma once

#include "library/IndexFile.h"

#include <atomic>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include <juce_events/juce_events.h>

namespace orvane
{

/** The names of every disk image under a folder: per image file the sound areas that
    decode, with their 16 patch and 32 tone names, kept in "OrvanePlayer-index.json".

    One background thread reads the file, then waits for scans: it walks a folder, decodes
    only new or changed files, drops the entries of files gone from it, saves the file when
    something changed and sends a change message. The message thread never waits for it.
    Only that thread changes the entries, under the lock, so it reads them without the lock
    (to build the file's text); searches take the lock. */
class DiskIndex : public juce::Thread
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
    ~DiskIndex() override;

    /** The one index of the process, its thread started, held until JUCE shuts down: closing
        an editor neither frees it nor waits for a scan. Any thread. */
    static std::shared_ptr<DiskIndex> getShared();
    /** Lets the process's index go, as JUCE's shutdown does; the next getShared builds a
        new one from the file. */
    static void releaseShared();

    /** Has the thread scan the folder's tree at low priority, after reading the file if it
        has not yet. A scan running ends at its next file, keeping and saving what it found.
        A folder that does not exist starts nothing. Never waits. Message thread. */
    void startScan (const juce::File& folder);

    /** True from startScan until the last scan asked for is over, cleared before its change
        message: the message can arrive while the thread is still running. Any thread. */
    bool isScanning() const { return scanning; }

    /** The folder of the scan asked for or running; empty when none is. Any thread. */
    juce::File getScanRoot() const;

    /** Whether the file has been read: until then searches find nothing. Any thread. */
    bool isLoaded() const { return loaded; }

    /** Whether the last save failed, the file left as it was. Any thread. */
    bool lastSaveFailed() const { return saveFailed; }

    /** Files checked by the current or last scan. Any thread. */
    int getFilesDone() const { return filesDone; }

    /** Names containing every blank-separated word of the query, ignoring case, in files
        whose path starts with root (plain text prefix; empty for all). Stops after the
        volume that brings the hits to 300. Message thread. */
    std::vector<Hit> search (const juce::String& query, const juce::String& root) const;

    /** Whether every non-empty word is in the text; both already in search form (searchForm). */
    static bool containsAllWords (const juce::StringArray& words, const juce::String& lowerText);

    // The steps of a scan, public so a test can act between them.

    /** The supported, visible image files under root, in walk order, each folder once, the
        system's own folders left out; nothing when root is not a folder or a stop was asked. */
    std::optional<juce::Array<juce::File>> walk (const juce::File& root) const;
    /** Decodes the file again when its time or size differs from its entry. A file gone or
        changed meanwhile stores nothing: its old entry stays for the next scan. */
    void checkFile (const juce::File& file);
    /** Nothing when a stop was asked between areas or the file changed while read. */
    std::optional<Entry> scanFile (const juce::File& file) const;
    /** Drops the entries under root that the walk did not find and whose files are gone. */
    void prune (const juce::File& root, const juce::Array<juce::File>& found);
    /** Reads the file, unless the thread is asked to end meanwhile: then the index stays
        unread (isLoaded false) and keeps what it had. */
    void load();
    /** When something changed since the last save: the file as another host may have left
        it, with this index's changes on top, written whole; then this index takes the other
        host's entries. False when the file could not be written. */
    bool save();

    juce::ChangeBroadcaster broadcaster;

    static constexpr int searchHitLimit = 300;

protected:
    /** One scan of root; ends at its next file when a stop or another scan is asked. */
    virtual void scan (const juce::File& root);
    /** Asked between the files of the read in load: the thread is to end. */
    virtual bool readShouldStop();

private:
    void run() override;
    /** The thread is to end, or another scan was asked for. */
    bool stopAsked() const;
    /** Stores or drops (nothing) the path's entry, under the lock; noted for the next save. */
    void store (const juce::String& path, std::optional<Entry> entry);
    /** The other host's side after a save: entries of the written file that differ from these. */
    void takeOver (const IndexEntries& written);
    std::pair<juce::int64, juce::int64> currentFileStamp() const;
    /** A volume's names in search form (case-folded), one by one and joined: a volume whose
        joined names lack a word is passed over without looking at each name. */
    struct LowerNames
    {
        Volume names;
        juce::String joined;
    };
    static std::vector<LowerNames> lowerCase (const Entry& entry);

    const juce::File indexFile;
    juce::CriticalSection lock;
    IndexEntries entries;
    std::set<juce::String> changedPaths; // since the last save; the thread's own
    // The file's time and size when this index last read or wrote it: while they hold, no
    // other host has saved and a save need not read the file again.
    std::pair<juce::int64, juce::int64> fileStamp;
    // Each entry's volumes with their names in search form, kept beside entries for search:
    // folding every name on each search took longer than a typing pause allows.
    std::map<juce::String, std::vector<LowerNames>> lowerNames;
    std::atomic<int> filesDone { 0 };
    std::atomic<bool> loaded { false };
    std::atomic<bool> saveFailed { false };

    juce::CriticalSection requestLock; // guards the two roots and scanning's setting
    juce::File requestedRoot;          // asked for, not yet taken by the thread
    juce::File runningRoot;
    std::atomic<bool> scanning { false };
    std::atomic<bool> requested { false };
};

} // namespace orvane
