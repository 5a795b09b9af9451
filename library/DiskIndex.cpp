#include "library/DiskIndex.h"

#include "diskimage/DiskImage.h"
#include "library/AppSettings.h"
#include "library/LibraryEntry.h"
#include "library/UnreadableFile.h"
#include "library/SearchText.h"
#include "memory/SoundMemory.h"
#include "platform/FileAttributes.h"
#include "platform/FileLock.h"
#include "platform/FileNames.h"
#include "platform/ThreadPriority.h"
#include "platform/WholeFiles.h"

#include <algorithm>
#include <cstring>
#include <utility>

#if defined(__SSE2__) || defined(_M_X64)
    #include <emmintrin.h>
#endif

namespace orvane
{
namespace
{
// A host unloading the plug-in waits no longer; a thread still reading is left to end alone.
constexpr int endWaitMs = 1000;

constexpr int prefetchDistance = 4;

const juce::String fullText ("DISK INDEX FULL: DISKS NOT YET IN IT ARE NOT ADDED");

DiskIndex::Volume volumeOf (int area, const juce::String& name, const memory::MemoryNames& names)
{
    juce::StringArray patches, tones;
    for (const auto& patch : names.patches)
        patches.add (juce::String (patch));
    for (const auto& tone : names.tones)
        tones.add (juce::String (tone));
    return { area, name, patches, tones };
}

/** Where word first occurs in text, or npos. Searches run through every name of a collection
    at each typing pause: candidates are told by a word's first and last bytes, sixteen places
    at a time where the processor can. */
size_t findBytes (std::string_view text, std::string_view word)
{
#if defined(__SSE2__) || defined(_M_X64)
    const auto length = word.size();
    size_t at = 0;
    if (length >= 2)
    {
        const auto first = _mm_set1_epi8 (word.front());
        const auto last = _mm_set1_epi8 (word.back());
        for (; at + length - 1 + 16 <= text.size(); at += 16)
        {
            const auto starts = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (text.data() + at));
            const auto ends = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (text.data() + at + length - 1));
            auto candidates = (unsigned) _mm_movemask_epi8 (
                _mm_and_si128 (_mm_cmpeq_epi8 (starts, first), _mm_cmpeq_epi8 (ends, last)));
            for (; candidates != 0; candidates &= candidates - 1)
            {
                const auto offset = at + (size_t) __builtin_ctz (candidates);
                if (std::memcmp (text.data() + offset + 1, word.data() + 1, length - 2) == 0)
                    return offset;
            }
        }
    }
    return text.find (word, at);
#else
    return text.find (word);
#endif
}

juce::int64 deviceOf (const juce::File& file)
{
    const auto identity = platform::folderIdentity (file);
    return identity.has_value() ? (juce::int64) identity->first : 0;
}

/** Keeps the process's index from its first use until JUCE shuts down. */
class SharedIndexHold : public juce::DeletedAtShutdown
{
public:
    SharedIndexHold() { index->startReading(); }
    ~SharedIndexHold() override { clearSingletonInstance(); }

    const std::shared_ptr<DiskIndex> index = std::make_shared<DiskIndex>();

    JUCE_DECLARE_SINGLETON (SharedIndexHold, false)
};
} // namespace

JUCE_IMPLEMENT_SINGLETON (SharedIndexHold)

DiskIndex::DiskIndex() : DiskIndex (std::make_shared<Work>())
{
}

DiskIndex::DiskIndex (std::shared_ptr<Work> w)
    : broadcaster (w->broadcaster),
      work (std::move (w)),
      lock (work->lock),
      entries (work->entries)
{
}

DiskIndex::~DiskIndex()
{
    // Never kill: the lock or the file could be left in hand. The thread holds the work.
    signalThreadShouldExit();
    if (work->running)
        work->ended.wait (endWaitMs);
}

std::shared_ptr<DiskIndex> DiskIndex::getShared()
{
    return SharedIndexHold::getInstance()->index;
}

void DiskIndex::releaseShared()
{
    SharedIndexHold::deleteInstance();
}

void DiskIndex::startReading()
{
    work->start (work);
}

void DiskIndex::startScan (const juce::File& folder)
{
    if (! folder.isDirectory())
        return;

    {
        const juce::ScopedLock sl (work->requestLock);
        work->requestedRoot = folder;
        work->requested = true;
        work->scanning = true;
    }
    if (! work->start (work))
    {
        const juce::ScopedLock sl (work->requestLock);
        work->requestedRoot = juce::File();
        work->requested = work->scanning = false;
        return;
    }
    work->wake.signal();
}

bool DiskIndex::isScanning() const
{
    return work->scanning;
}

juce::File DiskIndex::getScanRoot() const
{
    const juce::ScopedLock sl (work->requestLock);
    return work->requested ? work->requestedRoot : work->runningRoot;
}

bool DiskIndex::isLoaded() const
{
    return work->loaded;
}

bool DiskIndex::lastSaveFailed() const
{
    return work->saveFailed;
}

int DiskIndex::getFilesDone() const
{
    return work->filesDone;
}

bool DiskIndex::isThreadRunning() const
{
    return work->running;
}

void DiskIndex::signalThreadShouldExit()
{
    work->exitRequested = true;
    work->wake.signal();
}

juce::String DiskIndex::takeNotice()
{
    const juce::ScopedLock sl (work->noticeLock);
    return std::exchange (work->notice, juce::String());
}

std::optional<juce::Array<juce::File>> DiskIndex::walk (const juce::File& root) const
{
    return work->walk (root);
}

void DiskIndex::checkFile (const juce::File& file)
{
    work->checkFile (file);
}

std::optional<DiskIndex::Entry> DiskIndex::scanFile (const juce::File& file) const
{
    return work->scanFile (file);
}

void DiskIndex::prune (const juce::File& root, const juce::Array<juce::File>& found)
{
    work->prune (root, found);
}

void DiskIndex::load()
{
    work->load();
}

bool DiskIndex::save()
{
    return work->save() == Work::Saved::written;
}

DiskIndex::Work::Work (juce::int64 maxBytes, SavePace savePace)
    : indexFile (AppSettings::getShared()->getIndexFile()), maxFileBytes (maxBytes), pace (std::move (savePace))
{
}

bool DiskIndex::Work::start (const std::shared_ptr<Work>& self)
{
    if (running)
        return true;
    running = true;
    ended.reset();
    if (juce::Thread::launch (juce::Thread::Priority::low,
                              [self]
                              {
                                  juce::Thread::setCurrentThreadName ("Orvane disk index");
                                  platform::runThisThreadInTheBackground();
                                  self->run();
                                  self->running = false;
                                  self->ended.signal();
                              }))
        return true;
    running = false;
    ended.signal();
    return false;
}

bool DiskIndex::Work::stopAsked() const
{
    return exitAsked() || requested;
}

void DiskIndex::Work::run()
{
    if (! loaded)
        load();

    // A read given up ends the thread before any scan: nothing cut is saved over the file.
    while (loaded && ! exitAsked())
    {
        juce::File root;
        {
            const juce::ScopedLock sl (requestLock);
            root = std::exchange (requestedRoot, juce::File());
            runningRoot = root;
            requested = false;
        }
        if (root != juce::File())
            scan (root);
        else if (retriesLeft == 0)
            wake.wait (-1);
        else if (! wake.wait (pace.retryAfterMs)) // a scan asked for meanwhile saves at its end
        {
            saveOrRetryLater();
            // Saved at last, with the other host's entries taken in, or said to have failed.
            if (retriesLeft == 0 && ! exitAsked())
                broadcaster.sendChangeMessage();
        }
    }
    // Ending, with changes another host's lock kept out: one last try.
    if (retriesLeft > 0)
        save();
}

void DiskIndex::Work::scan (const juce::File& root)
{
    filesDone = 0;
    const auto files = walk (root);
    if (files.has_value())
    {
        prune (root, *files);
        savedAt = pace.clock();
        filesAtSave = 0;
        for (const auto& file : *files)
        {
            if (stopAsked())
                break;
            checkFile (file);
            saveAsTheScanGoes();
        }
        saveOrRetryLater();
    }

    {
        const juce::ScopedLock sl (requestLock);
        runningRoot = juce::File();
        if (! requested)
            scanning = false;
    }
    if (files.has_value() && ! exitAsked())
        broadcaster.sendChangeMessage();
}

std::optional<juce::Array<juce::File>> DiskIndex::Work::walk (const juce::File& root) const
{
    // Folder by folder rather than JUCE's recursive walk, whose cycle check misses the
    // links of /proc: each folder is entered once, however many links lead to it.
    std::set<std::pair<juce::uint64, juce::uint64>> seen;
    const auto enter = [&seen] (const juce::File& folder)
    {
        const auto identity = platform::folderIdentity (folder);
        return identity.has_value() && ! platform::isSystemFolder (folder) && seen.insert (*identity).second;
    };
    if (! platform::nativeFile (root).isDirectory())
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
        for (const auto& [file, isFolder] : platform::listFolder (folder)) // names that are not UTF-8 kept
        {
            if (stopAsked())
                return std::nullopt;
            if (isFolder)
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

void DiskIndex::Work::checkFile (const juce::File& file)
{
    const auto path = file.getFullPathName();
    if (const auto modified = platform::lastWriteTimeMs (file); modified != 0)
    {
        const auto known = entries.find (path); // read by the only thread that changes them
        const bool unchanged = known != entries.end() && known->second.modified == modified
                               && known->second.size == platform::nativeFile (file).getSize();
        if (! unchanged)
            if (auto entry = scanFile (file); entry.has_value() && fits (*entry))
                store (path, std::move (entry));
    }
    ++filesDone;
}

std::optional<DiskIndex::Entry> DiskIndex::Work::scanFile (const juce::File& file) const
{
    const auto native = platform::nativeFile (file);
    Entry entry { file.getFullPathName(), platform::lastWriteTimeMs (file), native.getSize(), {}, deviceOf (file) };
    if (entry.modified == 0)
        return std::nullopt;

    const auto image = DiskImage::open (file);
    if (image.kind != DiskImage::notOpened && image.error.isEmpty())
    {
        for (int area = 0; area < (int) image.areas.size(); ++area)
        {
            // A CD image holds up to 1,912 areas: stop between them, storing nothing for the file.
            if (exitAsked())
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
    if (platform::lastWriteTimeMs (file) != entry.modified || native.getSize() != entry.size)
        return std::nullopt;
    return entry;
}

void DiskIndex::Work::store (const juce::String& path, std::optional<Entry> entry)
{
    const auto known = entries.find (path);
    fileBytes += (entry.has_value() ? indexfile::bytesOf (*entry) : 0)
                 - (known != entries.end() ? indexfile::bytesOf (known->second) : 0);

    {
        const juce::ScopedLock sl (lock);
        if (entry.has_value())
            entries[path] = std::move (*entry);
        else
            entries.erase (path);
        ++entriesChanged;
    }
    changedPaths.insert (path);
}

bool DiskIndex::Work::fits (const Entry& entry)
{
    // At the limit the index keeps what it has: a new or larger entry is refused.
    const auto known = entries.find (entry.path);
    const auto growth = indexfile::bytesOf (entry) - (known != entries.end() ? indexfile::bytesOf (known->second) : 0);
    if (growth <= 0 || fileBytes + growth <= maxFileBytes)
        return true;
    if (! std::exchange (full, true))
        tell (fullText);
    return false;
}

void DiskIndex::Work::prune (const juce::File& root, const juce::Array<juce::File>& found)
{
    std::set<juce::String> foundPaths;
    for (const auto& file : found)
        foundPaths.insert (file.getFullPathName());

    // A folder that lists nothing may be a mount point with its drive unplugged.
    std::map<juce::String, bool> holdsSomething;
    const auto isGone = [&holdsSomething] (const Entry& entry)
    {
        const auto folder = juce::File (entry.path).getParentDirectory();
        if (! platform::nativeFile (folder).isDirectory())
            return false;
        auto known = holdsSomething.find (folder.getFullPathName());
        if (known == holdsSomething.end())
        {
            known = holdsSomething.emplace (folder.getFullPathName(), ! platform::listFolder (folder).empty()).first;
        }
        return known->second || (entry.device != 0 && deviceOf (folder) == entry.device);
    };

    const auto prefix = juce::File::addTrailingSeparator (root.getFullPathName());
    juce::StringArray gone;
    for (auto e = entries.lower_bound (prefix); e != entries.end() && e->first.startsWith (prefix); ++e)
        if (foundPaths.count (e->first) == 0 && ! platform::nativeFile (juce::File (e->first)).exists()
            && isGone (e->second))
            gone.add (e->first);
    for (const auto& path : gone)
        store (path, std::nullopt);
}

void DiskIndex::Work::load()
{
    bool stopped = false;
    const auto stop = [this, &stopped] { return stopped = stopped || readShouldStop(); };

    // The lock only while the bytes are read: another host's save waits for no parse, and
    // its rename leaves only whole files to read.
    std::optional<juce::MemoryBlock> bytes;
    bool missing = false;
    Stamp readStamp;
    {
        const platform::FileLock fileLock (indexFile, pace.lockWaitMs);
        missing = ! indexFile.exists();
        if (! missing)
            bytes = readRegularFile (indexFile, maxFileBytes);
        readStamp = currentFileStamp();
    }
    auto read = bytes.has_value() ? indexfile::read ((const char*) bytes->getData(), bytes->getSize(), stop)
                                  : std::nullopt;
    const auto readBytes = bytes.has_value() ? (juce::int64) bytes->getSize() : 0;
    bytes.reset();
    if (stopped)
        return;

    std::optional<Stamp> stamp = readStamp;
    if (! missing && ! read.has_value())
    {
        // Set aside only under the lock and only the file read: another host may have
        // replaced it since. One not set aside is looked at again by the next save.
        const platform::FileLock fileLock (indexFile, pace.lockWaitMs);
        const bool setAsideNow = fileLock.isHeld() && currentFileStamp() == readStamp && setAside();
        stamp = setAsideNow ? std::optional<Stamp> (currentFileStamp()) : std::nullopt;
    }
    {
        const juce::ScopedLock sl (lock);
        entries = read.has_value() ? std::move (*read) : IndexEntries();
        ++entriesChanged;
    }
    changedPaths.clear();
    fileBytes = read.has_value() ? readBytes : indexfile::emptyFileBytes;
    fileStamp = stamp;
    loaded = true;
}

bool DiskIndex::Work::readShouldStop()
{
    return exitAsked();
}

void DiskIndex::Work::saveAsTheScanGoes()
{
    const auto now = pace.clock();
    const auto since = now - savedAt;
    // A large index takes a while to write: saving never takes more than a tenth of the scan.
    if (changedPaths.empty() || since < 9 * saveTook
        || (filesDone - filesAtSave < pace.saveEveryFiles && since < pace.saveEveryMs))
        return;
    save(); // what it could not save, the next save or the scan's last one tries again
    savedAt = pace.clock();
    saveTook = savedAt - now;
    filesAtSave = filesDone;
}

void DiskIndex::Work::saveOrRetryLater()
{
    if (save() != Saved::busy)
        retriesLeft = 0;
    else if (retriesLeft == 0)
        retriesLeft = pace.retries;
    else if (--retriesLeft == 0)
        saveFailed = true;
}

DiskIndex::Work::Saved DiskIndex::Work::save()
{
    if (changedPaths.empty())
        return Saved::written;

    indexFile.getParentDirectory().createDirectory();
    const platform::FileLock fileLock (indexFile, pace.lockWaitMs);
    if (fileLock.wasBusy())
        return Saved::busy; // the changes stay, for a later try
    if (! fileLock.isHeld())
    {
        // A read-only folder, or something else in the lock's place: no try will do better.
        saveFailed = true;
        return Saved::failed;
    }

    // Another host may have saved since this one read the file: its entries stay, this
    // index's changes go on top, as far as the file's limit allows.
    std::optional<IndexEntries> onDisk;
    if (! fileStamp.has_value() || currentFileStamp() != *fileStamp)
    {
        auto read = indexfile::readFile (indexFile, {}, maxFileBytes);
        if (read.state == indexfile::FileState::read)
            onDisk = std::move (read.entries);
        else if (read.state == indexfile::FileState::unreadable && ! setAside())
        {
            saveFailed = true;
            return Saved::failed;
        }
    }
    if (onDisk.has_value())
    {
        auto bytes = indexFile.getSize();
        for (const auto& path : changedPaths)
        {
            const auto theirs = onDisk->find (path);
            const auto mine = entries.find (path);
            const auto growth = (mine != entries.end() ? indexfile::bytesOf (mine->second) : 0)
                                - (theirs != onDisk->end() ? indexfile::bytesOf (theirs->second) : 0);
            if (growth > 0 && bytes + growth > maxFileBytes)
                continue; // refused: this index takes the file's side below
            bytes += growth;
            if (mine != entries.end())
                (*onDisk)[path] = mine->second;
            else if (theirs != onDisk->end())
                onDisk->erase (theirs);
        }
    }

    const auto& whole = onDisk.has_value() ? *onDisk : entries;
    const auto text = indexfile::write (whole);
    // Never a file the reader would refuse.
    if ((juce::int64) text.getNumBytesAsUTF8() > maxFileBytes)
    {
        if (! std::exchange (full, true))
            tell (fullText);
        return Saved::failed;
    }
    saveFailed = ! writeWholeFile (indexFile, text);
    if (saveFailed)
        return Saved::failed;

    changedPaths.clear();
    fileStamp = currentFileStamp();
    fileBytes = (juce::int64) text.getNumBytesAsUTF8();
    if (onDisk.has_value())
        takeOver (*onDisk);
    return Saved::written;
}

bool DiskIndex::Work::setAside()
{
    // A folder or a device in the file's place holds no one's index: a write fails or replaces it.
    if (! isRegularFile (indexFile))
        return true;
    const auto aside = setAsideUnreadable (indexFile);
    if (aside != juce::File())
        tell ("DISK INDEX UNREADABLE: MOVED TO " + aside.getFileName().toUpperCase());
    return aside != juce::File();
}

void DiskIndex::Work::tell (const juce::String& text)
{
    const juce::ScopedLock sl (noticeLock);
    notice = text;
}

DiskIndex::Work::Stamp DiskIndex::Work::currentFileStamp() const
{
    const auto identity = platform::folderIdentity (indexFile);
    return { platform::lastWriteTimeMs (indexFile), indexFile.getSize(), identity.has_value() ? identity->second : 0 };
}

void DiskIndex::Work::takeOver (const IndexEntries& written)
{
    const auto differs = [] (const Entry& a, const Entry& b) { return a.modified != b.modified || a.size != b.size; };
    std::vector<std::pair<juce::String, std::optional<Entry>>> theirs;
    for (const auto& [path, entry] : written)
        if (const auto mine = entries.find (path); mine == entries.end() || differs (mine->second, entry))
            theirs.emplace_back (path, entry);
    for (const auto& [path, entry] : entries)
        if (written.count (path) == 0)
            theirs.emplace_back (path, std::nullopt);

    const auto bytes = fileBytes; // the file's, as written
    for (auto& [path, entry] : theirs)
        store (path, std::move (entry));
    fileBytes = bytes;
    changedPaths.clear(); // they are the file's already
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
    // Walking the tree of entries took longer than the names it led to: searches walk a list of
    // the volumes, made again only after the entries changed.
    auto& list = work->searchVolumes;
    if (work->searchVolumesOf != work->entriesChanged)
    {
        list.clear();
        for (const auto& [path, entry] : entries)
            for (const auto& volume : entry.volumes)
                list.push_back ({ volume.searchForms(), &path, &volume });
        work->searchVolumesOf = work->entriesChanged;
    }

    // The paths that start with root follow one another.
    const auto first = std::lower_bound (list.begin(), list.end(), root,
                                         [] (const Work::SearchVolume& v, const juce::String& r)
                                         { return PathOrder() (*v.path, r); });
    const auto last = std::partition_point (first, list.end(),
                                            [&root] (const Work::SearchVolume& v)
                                            { return v.path->startsWith (root); });
    for (auto v = first; v != last; ++v)
    {
        // The names of volumes a few steps on are read from memory meanwhile.
        if (last - v > prefetchDistance)
            __builtin_prefetch (v[prefetchDistance].forms.data());
        // A word missing from all names together is in none of them.
        if (! containsAllWords (words, v->forms))
            continue;
        const auto& volume = *v->volume;
        const auto volumeName = volume.name();
        volume.forEachName (
            [&] (int index, const char* name, const char* form)
            {
                if (*name == 0 || ! containsAllWords (words, form))
                    return;
                const auto kind = index == 0                       ? HitKind::volume
                                  : index <= indexfile::patchCount ? HitKind::patch
                                                                   : HitKind::tone;
                const auto slot = kind == HitKind::volume  ? -1
                                  : kind == HitKind::patch ? index - 1
                                                           : index - 1 - indexfile::patchCount;
                hits.push_back ({ *v->path, volume.volume, volumeName, kind, slot,
                                  index == 0 ? volumeName : juce::String::fromUTF8 (name), volumeName });
            });

        if ((int) hits.size() >= searchHitLimit)
            break;
    }
    return hits;
}

bool DiskIndex::containsAllWords (const juce::StringArray& words, std::string_view text)
{
    // Byte search over the UTF-8: a match of whole encoded characters is a match of characters.
    for (const auto& word : words)
        if (findBytes (text, word.toRawUTF8()) == std::string_view::npos)
            return false;
    return true;
}

} // namespace orvane
