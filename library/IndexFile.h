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
};

/** Keyed by full path, in code-point order. */
using IndexEntries = std::map<juce::String, IndexEntry>;

/** The index file's text: one JSON object on one line, UTF-8.
    {"version":1,"files":[{"path","modified","size","volumes":[{"volume","name","patches","tones"}]}]} */
namespace indexfile
{
constexpr int patchCount = 16;
constexpr int toneCount = 32;
constexpr int maxNesting = 6; // root, files, file, volumes, volume, names
// A file beyond it is not read: about 68,000 volumes (30,000 take 14 MB), which JUCE's
// parser turns into some 170 MB of objects.
constexpr juce::int64 maxFileBytes = 32 << 20;

/** Asked between the files of a read: true gives the read up. */
using StopCheck = std::function<bool()>;

/** The entries of an index text; nothing when it is not a JSON object, the parser cannot
    take it safely (fitsParser) or shouldStop said so. The text is outside input: wrongly typed
    or unreadable elements and entries whose path is not absolute are skipped, name lists are
    cut or padded to 16 and 32. */
std::optional<IndexEntries> read (const juce::String& text, const StopCheck& shouldStop = {});

/** The entries of the index file; nothing when it is missing, not a regular file, larger
    than maxFileBytes, not readable as an index or the read was given up. */
std::optional<IndexEntries> readFile (const juce::File& file, const StopCheck& shouldStop = {});

/** Strings are written as UTF-8, escaping only quote, backslash and control characters:
    JUCE's writer escapes characters beyond U+FFFF as pairs its parser cannot read back. */
juce::String write (const IndexEntries& entries);

/** False for text nested deeper than the format or otherwise unsafe for JUCE's parser
    (fitsJsonParser). */
bool fitsParser (const juce::String& text);
} // namespace indexfile

} // namespace orvane
