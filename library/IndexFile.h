#pragma once

#include <functional>
#include <map>
#include <optional>
#include <vector>

#include <juce_core/juce_core.h>

namespace orvane
{

/** One sound area of an indexed image that decoded. */
struct IndexVolume
{
    int volume = 0;            // area index in the image's area list; 0 for a floppy
    juce::String name;         // a floppy's file name, else the area's name
    juce::StringArray patches; // 16 names, empty for an unused patch
    juce::StringArray tones;   // 32 names, empty for a missing or unnamed tone
};

/** One indexed image file. */
struct IndexEntry
{
    juce::String path;
    juce::int64 modified = 0; // last-write time when indexed, ms since 1970
    juce::int64 size = 0;     // bytes when indexed
    std::vector<IndexVolume> volumes;
    juce::int64 device = 0; // the device the file was found on; 0 when not known
};

/** Keyed by full path, in code-point order. */
using IndexEntries = std::map<juce::String, IndexEntry>;

/** The index file's text: one JSON object on one line, UTF-8.
    {"version":1,"files":[{"path","modified","size","volumes":[{"volume","name","patches","tones"}],"device"}]} */
namespace indexfile
{
constexpr int patchCount = 16;
constexpr int toneCount = 32;
constexpr int maxNesting = 6; // root, files, file, volumes, volume, names
// The one limit of the file, for its writer and its reader: 250,000 volumes of full names
// under paths of 200 characters take some 235 MB.
constexpr juce::int64 maxFileBytes = juce::int64 { 256 } << 20;

/** Asked between the files of a read: true gives the read up. */
using StopCheck = std::function<bool()>;

/** The entries of an index text; nothing when it is not well-formed UTF-8, not a JSON object,
    nested deeper than the format or shouldStop said so. The text is outside input: wrongly
    typed or damaged elements of "files" and entries whose path is not absolute are skipped,
    name lists are cut or padded to 16 and 32. */
std::optional<IndexEntries> read (const char* text, size_t length, const StopCheck& shouldStop = {});
std::optional<IndexEntries> read (const juce::String& text, const StopCheck& shouldStop = {});

enum class FileState
{
    read,
    missing,
    unreadable, // not a regular file, larger than maxBytes, not readable as an index
    stopped
};

struct FileRead
{
    FileState state = FileState::missing;
    IndexEntries entries;
};

FileRead readFile (const juce::File& file, const StopCheck& shouldStop = {}, juce::int64 maxBytes = maxFileBytes);

/** Strings are written as UTF-8, escaping only quote, backslash and control characters:
    JUCE's writer escapes characters beyond U+FFFF as pairs its parser cannot read back. */
juce::String write (const IndexEntries& entries);

/** What the entry adds to the written file, its comma included. */
juce::int64 bytesOf (const IndexEntry& entry);
/** The file without entries: {"version":1,"files":[]} */
constexpr juce::int64 emptyFileBytes = 24;
} // namespace indexfile

} // namespace orvane
