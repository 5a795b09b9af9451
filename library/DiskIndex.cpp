#include "library/DiskIndex.h"

#include "diskimage/DiskImage.h"
#include "library/AppSettings.h"
#include "library/LibraryEntry.h"
#include "library/SearchText.h"
#include "memory/SoundMemory.h"
#include "platform/FileAttributes.h"
#include "platform/WholeFiles.h"

#include <cstring>
#include <utility>

namespace orvane
{
namespace
{
constexpr int stopWaitMs = 5000;

DiskIndex::Volume volumeOf (int area, const juce::String& name, const memory::MemoryNames& names)
{
    DiskIndex::Volume volume { area, name, {}, {} };
    for (const auto& patch : names.patches)
        volume.patches.add (juce::String (patch));
    for (const auto& tone : names.tones)
        volume.tones.add (juce::String (tone));
    return volume;
}

/** Keeps the process's index from its first use until JUCE shuts down. */
class SharedIndexHold : public juce::DeletedAtShutdown
{
public:
    SharedIndexHold() { index->startThread (juce::Thread::Priority::low); }
    ~SharedIndexHold() override { clearSingletonInstance(); }

    const std::shared_ptr<DiskIndex> index = std::make_shared<DiskIndex>();

    JUCE_DECLARE_SINGLETON (SharedIndexHold, false)
};
} // namespace

JUCE_IMPLEMENT_SINGLETON (SharedIndexHold)

DiskIndex::DiskIndex() : juce::Thread ("Orvane disk index"), indexFile (AppSettings::getShared()->getIndexFile())
{
}

DiskIndex::~DiskIndex()
{
    // Never kill: JUCE's stopThread would, at its time-out, with the lock or the file in hand.
    signalThreadShouldExit();
    notify();
    if (! waitForThreadToExit (stopWaitMs))
        waitForThreadToExit (-1);
}

std::shared_ptr<DiskIndex> DiskIndex::getShared()
{
    return SharedIndexHold::getInstance()->index;
}

void DiskIndex::releaseShared()
{
    SharedIndexHold::deleteInstance();
}

void DiskIndex::startScan (const juce::File& folder)
{
    if (! folder.isDirectory())
        return;

    {
        const juce::ScopedLock sl (requestLock);
        requestedRoot = folder;
        requested = true;
        scanning = true;
    }
    if (! isThreadRunning() && ! startThread (juce::Thread::Priority::low))
    {
        const juce::ScopedLock sl (requestLock);
        requestedRoot = juce::File();
        requested = scanning = false;
        return;
    }
    notify();
}

juce::File DiskIndex::getScanRoot() const
{
    const juce::ScopedLock sl (requestLock);
    return requested ? requestedRoot : runningRoot;
}

bool DiskIndex::stopAsked() const
{
    return threadShouldExit() || requested;
}

void DiskIndex::run()
{
    if (! loaded)
        load();

    // A read given up ends the thread before any scan: nothing cut is saved over the file.
    while (loaded && ! threadShouldExit())
    {
        juce::File root;
        {
            const juce::ScopedLock sl (requestLock);
            root = std::exchange (requestedRoot, juce::File());
            runningRoot = root;
            requested = false;
        }
        if (root == juce::File())
            wait (-1);
        else
            scan (root);
    }
}

void DiskIndex::scan (const juce::File& root)
{
    filesDone = 0;
    const auto files = walk (root);
    if (files.has_value())
    {
        prune (root, *files);
        for (const auto& file : *files)
        {
            if (stopAsked())
                break;
            checkFile (file);
        }
        save();
    }

    {
        const juce::ScopedLock sl (requestLock);
        runningRoot = juce::File();
        if (! requested)
            scanning = false;
    }
    if (files.has_value())
        broadcaster.sendChangeMessage();
}

std::optional<juce::Array<juce::File>> DiskIndex::walk (const juce::File& root) const
{
    // Folder by folder rather than JUCE's recursive walk, whose cycle check misses the
    // links of /proc: each folder is entered once, however many links lead to it.
    std::set<std::pair<juce::uint64, juce::uint64>> seen;
    const auto enter = [&seen] (const juce::File& folder)
    {
        const auto identity = platform::folderIdentity (folder);
        return identity.has_value() && ! platform::isSystemFolder (folder) && seen.insert (*identity).second;
    };
    if (! root.isDirectory())
        return std::nullopt;

    juce::Array<juce::File> files;
    if (! enter (root))
        return files;
    std::vector<juce::File> folders { root };
    while (! folders.empty())
    {
        const auto folder = folders.back();
        folders.pop_back();
        std::vector<juce::File> subfolders;
        // Hidden folders are entered.
        for (const auto& found :
             juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        {
            if (stopAsked())
                return std::nullopt;
            const auto& file = found.getFile();
            if (found.isDirectory())
            {
                if (enter (file))
                    subfolders.push_back (file);
            }
            else if (! platform::isHiddenOrUnreadable (file) && DiskImage::isSupportedFile (file))
                files.add (file);
        }
        // Last pushed, first walked: the subfolders in the order found.
        folders.insert (folders.end(), subfolders.rbegin(), subfolders.rend());
    }
    return files;
}

void DiskIndex::checkFile (const juce::File& file)
{
    const auto path = file.getFullPathName();
    if (const auto modified = platform::lastWriteTimeMs (file); modified != 0)
    {
        const auto known = entries.find (path); // read by the only thread that changes them
        const bool unchanged = known != entries.end() && known->second.modified == modified
                               && known->second.size == file.getSize();
        if (! unchanged)
            if (auto entry = scanFile (file))
                store (path, std::move (entry));
    }
    ++filesDone;
}

std::optional<DiskIndex::Entry> DiskIndex::scanFile (const juce::File& file) const
{
    Entry entry { file.getFullPathName(), platform::lastWriteTimeMs (file), file.getSize(), {} };
    if (entry.modified == 0)
        return std::nullopt;

    const auto image = DiskImage::open (file);
    if (image.kind != DiskImage::notOpened && image.error.isEmpty())
    {
        for (int area = 0; area < (int) image.areas.size(); ++area)
        {
            // A CD image holds up to 1,912 areas: stop between them, storing nothing for the file.
            if (threadShouldExit())
                return std::nullopt;

            juce::String loadError;
            const auto bytes = image.loadAreaRecords (area, loadError);
            if (bytes.empty())
                continue;

            std::string decodeError;
            if (const auto names = memory::readNames (bytes, decodeError))
            {
                const auto name = image.kind == DiskImage::floppy ? fileNameOf (entry.path)
                                                                  : image.areas[(size_t) area].name;
                entry.volumes.push_back (volumeOf (area, name, *names));
            }
        }
    }

    // A file that went or changed while read (a network folder dropping) would replace a good entry.
    if (platform::lastWriteTimeMs (file) != entry.modified || file.getSize() != entry.size)
        return std::nullopt;
    return entry;
}

void DiskIndex::store (const juce::String& path, std::optional<Entry> entry)
{
    const auto lower = entry.has_value() ? lowerCase (*entry) : std::vector<LowerNames>();
    {
        const juce::ScopedLock sl (lock);
        if (entry.has_value())
        {
            entries[path] = std::move (*entry);
            lowerNames[path] = lower;
        }
        else
        {
            entries.erase (path);
            lowerNames.erase (path);
        }
    }
    changedPaths.insert (path);
}

void DiskIndex::prune (const juce::File& root, const juce::Array<juce::File>& found)
{
    std::set<juce::String> foundPaths;
    for (const auto& file : found)
        foundPaths.insert (file.getFullPathName());

    const auto prefix = juce::File::addTrailingSeparator (root.getFullPathName());
    juce::StringArray gone;
    for (auto e = entries.lower_bound (prefix); e != entries.end() && e->first.startsWith (prefix); ++e)
        if (foundPaths.count (e->first) == 0 && ! juce::File (e->first).exists())
            gone.add (e->first);
    for (const auto& path : gone)
        store (path, std::nullopt);
}

void DiskIndex::load()
{
    bool stopped = false;
    const auto stop = [this, &stopped] { return stopped = stopped || readShouldStop(); };
    auto read = indexfile::readFile (indexFile, stop);
    if (stopped)
        return;
    if (! read.has_value())
        read.emplace();
    std::map<juce::String, std::vector<LowerNames>> lower;
    for (const auto& [path, entry] : *read)
    {
        if (stop())
            return;
        lower[path] = lowerCase (entry);
    }

    {
        const juce::ScopedLock sl (lock);
        entries = std::move (*read);
        lowerNames = std::move (lower);
    }
    changedPaths.clear();
    fileStamp = currentFileStamp();
    loaded = true;
}

bool DiskIndex::readShouldStop()
{
    return threadShouldExit();
}

bool DiskIndex::save()
{
    if (changedPaths.empty())
        return true;

    // Another host may have saved since this one read the file: its entries stay, this
    // index's changes go on top. A file that cannot be read is written from these entries.
    auto onDisk = currentFileStamp() == fileStamp ? std::nullopt : indexfile::readFile (indexFile);
    if (onDisk.has_value())
    {
        for (const auto& path : changedPaths)
        {
            if (const auto mine = entries.find (path); mine != entries.end())
                (*onDisk)[path] = mine->second;
            else
                onDisk->erase (path);
        }
    }

    const auto& whole = onDisk.has_value() ? *onDisk : entries;
    indexFile.getParentDirectory().createDirectory();
    saveFailed = ! writeWholeFile (indexFile, indexfile::write (whole));
    if (saveFailed)
        return false;

    changedPaths.clear();
    fileStamp = currentFileStamp();
    if (onDisk.has_value())
        takeOver (*onDisk);
    return true;
}

std::pair<juce::int64, juce::int64> DiskIndex::currentFileStamp() const
{
    return { platform::lastWriteTimeMs (indexFile), indexFile.getSize() };
}

void DiskIndex::takeOver (const IndexEntries& written)
{
    const auto differs = [] (const Entry& a, const Entry& b) { return a.modified != b.modified || a.size != b.size; };
    std::vector<std::pair<juce::String, std::optional<Entry>>> theirs;
    for (const auto& [path, entry] : written)
        if (const auto mine = entries.find (path); mine == entries.end() || differs (mine->second, entry))
            theirs.emplace_back (path, entry);
    for (const auto& [path, entry] : entries)
        if (written.count (path) == 0)
            theirs.emplace_back (path, std::nullopt);

    for (auto& [path, entry] : theirs)
        store (path, std::move (entry));
    changedPaths.clear(); // they are the file's already
}

std::vector<DiskIndex::LowerNames> DiskIndex::lowerCase (const Entry& entry)
{
    std::vector<LowerNames> volumes;
    for (const auto& volume : entry.volumes)
    {
        Volume lower { volume.volume, searchForm (volume.name), volume.patches, volume.tones };
        for (auto& name : lower.patches)
            name = searchForm (name);
        for (auto& name : lower.tones)
            name = searchForm (name);
        // A word missing from the joined names is in none of them.
        const auto joined = lower.name + "\n" + lower.patches.joinIntoString ("\n") + "\n"
                            + lower.tones.joinIntoString ("\n");
        volumes.push_back ({ std::move (lower), joined });
    }
    return volumes;
}

std::vector<DiskIndex::Hit> DiskIndex::search (const juce::String& query, const juce::String& root) const
{
    juce::StringArray words;
    words.addTokens (searchForm (query), " ", "");
    words.removeEmptyStrings (true);
    if (words.isEmpty())
        return {};

    std::vector<Hit> hits;
    const juce::ScopedLock sl (lock);
    // lowerNames has the keys of entries, so the two walk in step.
    auto lower = lowerNames.begin();
    for (auto entry = entries.begin(); entry != entries.end(); ++entry, ++lower)
    {
        if (! entry->first.startsWith (root))
            continue;

        for (size_t v = 0; v < entry->second.volumes.size(); ++v)
        {
            const auto& volume = entry->second.volumes[v];
            const auto& lowerVolume = lower->second[v].names;
            if (! containsAllWords (words, lower->second[v].joined))
                continue;
            const auto addHit = [&] (HitKind kind, int slot, const juce::String& name) {
                hits.push_back ({ entry->first, volume.volume, volume.name, kind, slot, name, volume.name });
            };
            const auto addNameHits =
                [&] (HitKind kind, const juce::StringArray& names, const juce::StringArray& lowered)
            {
                for (int slot = 0; slot < names.size(); ++slot)
                    if (names[slot].isNotEmpty() && containsAllWords (words, lowered[slot]))
                        addHit (kind, slot, names[slot]);
            };

            if (containsAllWords (words, lowerVolume.name))
                addHit (HitKind::volume, -1, volume.name);
            addNameHits (HitKind::patch, volume.patches, lowerVolume.patches);
            addNameHits (HitKind::tone, volume.tones, lowerVolume.tones);

            if ((int) hits.size() >= searchHitLimit)
                return hits;
        }
    }
    return hits;
}

bool DiskIndex::containsAllWords (const juce::StringArray& words, const juce::String& lowerText)
{
    // Byte search over the UTF-8: a match of whole encoded characters is a match of characters.
    for (const auto& word : words)
        if (word.isNotEmpty() && std::strstr (lowerText.toRawUTF8(), word.toRawUTF8()) == nullptr)
            return false;
    return true;
}

} // namespace orvane
