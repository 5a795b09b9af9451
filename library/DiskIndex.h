#pragma once

#include "library/IndexFile.h"

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

#include <juce_events/juce_events.h>

namespace orvane
{

/** The names of every disk image under a folder: per image file the sound areas that
    decode, with their 16 patch and 32 tone names, kept in "OrvanePlayer-index.json".

    A background thread walks the folder, decodes only new or changed files, saves the
    file and sends a change message. The lock is held only for look-ups, stores, building
    the file's text and searches, never while decoding or writing. */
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

    /** Loads the index file; the thread stays idle until startScan. */
    DiskIndex();
    ~DiskIndex() override;

    /** The one live index of the process, built on demand. Any thread. */
    static std::shared_ptr<DiskIndex> getShared();

    /** Stops a running scan, then scans the folder's tree at low priority. A folder that
        does not exist starts nothing. Message thread. */
    void startScan (const juce::File& folder);

    /** True from startScan until the scan is over, cleared before its change message:
        the message can arrive while the thread is still running. Any thread. */
    bool isScanning() const { return scanning; }

    /** Files checked by the current or last scan. Any thread. */
    int getFilesDone() const { return filesDone; }

    /** Names containing every blank-separated word of the query, ignoring case, in files
        whose path starts with root (plain text prefix; empty for all). Stops after the
        volume that brings the hits to 300. Message thread. */
    std::vector<Hit> search (const juce::String& query, const juce::String& root) const;

    /** Whether every non-empty word is in the text; both already in lower case. */
    static bool containsAllWords (const juce::StringArray& words, const juce::String& lowerText);

    // The steps of a scan, public so a test can act between them.

    /** The supported, visible image files under root, in walk order; nothing when root is
        not a folder or a stop was asked. */
    std::optional<juce::Array<juce::File>> walk (const juce::File& root) const;
    /** Decodes the file again when its time or size differs from its entry. A file gone or
        changed meanwhile stores nothing: its old entry stays for the next scan. */
    void checkFile (const juce::File& file);
    /** Nothing when a stop was asked between areas or the file changed while read. */
    std::optional<Entry> scanFile (const juce::File& file) const;
    void load();
    void save() const;

    juce::ChangeBroadcaster broadcaster;

    static constexpr int searchHitLimit = 300;

protected:
    void run() override;

private:
    void stopScan();
    /** A volume's names in lower case, one by one and joined: a volume whose joined names
        lack a word is passed over without looking at each name. */
    struct LowerNames
    {
        Volume names;
        juce::String joined;
    };
    static std::vector<LowerNames> lowerCase (const Entry& entry);

    juce::File rootFolder;
    const juce::File indexFile;
    juce::CriticalSection lock;
    IndexEntries entries;
    // Each entry's volumes with their names in lower case, kept beside entries for search:
    // lowering every name on each search took longer than a typing pause allows.
    std::map<juce::String, std::vector<LowerNames>> lowerNames;
    std::atomic<int> filesDone { 0 };
    std::atomic<bool> scanning { false };
};

} // namespace orvane
