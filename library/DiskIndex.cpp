#include "library/DiskIndex.h"

#include "diskimage/DiskImage.h"
#include "library/AppSettings.h"
#include "library/SharedInstance.h"
#include "memory/SoundMemory.h"
#include "platform/FileAttributes.h"

#include <cstring>

namespace orvane
{
namespace
{
constexpr int stopWaitMs = 5000;

juce::String fileNameOf (const juce::String& path)
{
    return path.fromLastOccurrenceOf (juce::File::getSeparatorString(), false, false);
}

/** The file's bytes as text. Not loadFileAsString: that stops at the size the path has
    after opening, which another process replacing the file has just changed. */
juce::String readText (const juce::File& file)
{
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return {};

    juce::MemoryOutputStream bytes;
    std::vector<char> buffer (1 << 16);
    for (int got; (got = in.read (buffer.data(), (int) buffer.size())) > 0;)
        bytes.write (buffer.data(), (size_t) got);
    return bytes.toString();
}

DiskIndex::Volume volumeOf (int area, const juce::String& name, const memory::MemoryNames& names)
{
    DiskIndex::Volume volume { area, name, {}, {} };
    for (const auto& patch : names.patches)
        volume.patches.add (juce::String (patch));
    for (const auto& tone : names.tones)
        volume.tones.add (juce::String (tone));
    return volume;
}
} // namespace

DiskIndex::DiskIndex()
    : juce::Thread ("Orvane disk index")
    , indexFile (AppSettings::getShared()->getIndexFile())
{
    load();
}

DiskIndex::~DiskIndex()
{
    stopScan();
}

std::shared_ptr<DiskIndex> DiskIndex::getShared()
{
    return getSharedInstance<DiskIndex>();
}

void DiskIndex::stopScan()
{
    // Never kill: JUCE's stopThread would, at its time-out, with the lock or the file in hand.
    signalThreadShouldExit();
    if (! waitForThreadToExit (stopWaitMs))
        waitForThreadToExit (-1);
}

void DiskIndex::startScan (const juce::File& folder)
{
    if (! folder.isDirectory())
        return;

    stopScan();
    rootFolder = folder;
    filesDone = 0;
    scanning = true;
    if (! startThread (juce::Thread::Priority::low))
        scanning = false;
}

void DiskIndex::run()
{
    const auto files = walk (rootFolder);
    if (files.has_value())
    {
        for (const auto& file : *files)
        {
            if (threadShouldExit())
                break;
            checkFile (file);
        }
        save();
    }
    scanning = false;
    if (files.has_value())
        broadcaster.sendChangeMessage();
}

std::optional<juce::Array<juce::File>> DiskIndex::walk (const juce::File& root) const
{
    if (! root.isDirectory())
        return std::nullopt;

    // Hidden folders are entered; links back up the tree are not followed again.
    juce::Array<juce::File> files;
    for (const auto& found :
         juce::RangedDirectoryIterator (root, true, "*", juce::File::findFiles, juce::File::FollowSymlinks::noCycles))
    {
        if (threadShouldExit())
            return std::nullopt;
        const auto& file = found.getFile();
        if (! platform::isHiddenOrUnreadable (file) && DiskImage::isSupportedFile (file))
            files.add (file);
    }
    return files;
}

void DiskIndex::checkFile (const juce::File& file)
{
    const auto path = file.getFullPathName();
    if (const auto modified = platform::lastWriteTimeMs (file); modified != 0)
    {
        std::optional<std::pair<juce::int64, juce::int64>> known;
        {
            const juce::ScopedLock sl (lock);
            if (const auto found = entries.find (path); found != entries.end())
                known.emplace (found->second.modified, found->second.size);
        }
        const bool unchanged = known.has_value() && known->first == modified && known->second == file.getSize();
        if (! unchanged)
        {
            if (auto entry = scanFile (file))
            {
                auto lower = lowerCase (*entry);
                const juce::ScopedLock sl (lock);
                entries[path] = std::move (*entry);
                lowerNames[path] = std::move (lower);
            }
        }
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
                const auto name =
                    image.kind == DiskImage::floppy ? fileNameOf (entry.path) : image.areas[(size_t) area].name;
                entry.volumes.push_back (volumeOf (area, name, *names));
            }
        }
    }

    // A file that went or changed while read (a network folder dropping) would replace a good entry.
    if (platform::lastWriteTimeMs (file) != entry.modified || file.getSize() != entry.size)
        return std::nullopt;
    return entry;
}

void DiskIndex::load()
{
    auto loaded = indexfile::read (readText (indexFile));
    std::map<juce::String, std::vector<LowerNames>> lower;
    for (const auto& [path, entry] : loaded)
        lower[path] = lowerCase (entry);

    const juce::ScopedLock sl (lock);
    entries = std::move (loaded);
    lowerNames = std::move (lower);
}

void DiskIndex::save() const
{
    const auto text = [this]
    {
        const juce::ScopedLock sl (lock);
        return indexfile::write (entries);
    }();

    // Written whole to a temporary file and renamed over the old one: a reader never sees half.
    indexFile.getParentDirectory().createDirectory();
    indexFile.replaceWithText (text, false, false, "\r\n");
}

std::vector<DiskIndex::LowerNames> DiskIndex::lowerCase (const Entry& entry)
{
    std::vector<LowerNames> volumes;
    for (const auto& volume : entry.volumes)
    {
        Volume lower { volume.volume, volume.name.toLowerCase(), volume.patches, volume.tones };
        for (auto& name : lower.patches)
            name = name.toLowerCase();
        for (auto& name : lower.tones)
            name = name.toLowerCase();
        // A word missing from the joined names is in none of them.
        const auto joined = lower.name + "\n" + lower.patches.joinIntoString ("\n") + "\n" + lower.tones.joinIntoString ("\n");
        volumes.push_back ({ std::move (lower), joined });
    }
    return volumes;
}

std::vector<DiskIndex::Hit> DiskIndex::search (const juce::String& query, const juce::String& root) const
{
    juce::StringArray words;
    words.addTokens (query.toLowerCase(), " ", "");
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
            const auto addHit = [&] (HitKind kind, int slot, const juce::String& name)
            { hits.push_back ({ entry->first, volume.volume, volume.name, kind, slot, name, volume.name }); };
            const auto addNameHits = [&] (HitKind kind, const juce::StringArray& names, const juce::StringArray& lowered)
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
