#pragma once

#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <juce_core/juce_core.h>

namespace orvane
{

namespace indexfile
{
constexpr int patchCount = 16;
constexpr int toneCount = 32;
} // namespace indexfile

/** One sound area of an indexed image that decoded: its name, its 16 patch and 32 tone names
    and the search form of each, in one block of text. A collection holds a quarter of a million
    volumes: one allocation a volume rather than one a name keeps it in a few hundred MB. */
class IndexVolume
{
public:
    static constexpr int nameCount = 1 + indexfile::patchCount + indexfile::toneCount;

    IndexVolume() : IndexVolume (0, {}, {}, {}) {}
    /** Names past 16 and 32 are dropped, missing ones are empty. */
    IndexVolume (int volume, const juce::String& name, const juce::StringArray& patches,
                 const juce::StringArray& tones);
    /** From the UTF-8 of all 49 names, the name first, then the patches' and the tones', each
        ended by a NUL (which no name holds). */
    static IndexVolume fromNames (int volume, const std::string& names);

    int volume = 0; // area index in the image's area list; 0 for a floppy

    juce::String name() const;           // a floppy's file name, else the area's name
    juce::String patch (int slot) const; // empty for an unused patch
    juce::String tone (int slot) const;  // empty for a missing or unnamed tone
    juce::StringArray patches() const;
    juce::StringArray tones() const;

    /** The search forms (searchForm) of all names, each ended by a NUL: a word of a query that
        is not in it is in none of the names. */
    std::string_view searchForms() const { return { text.data(), ownNamesAt }; }

    /** Calls visit (index, name, form) for each name in order, the volume's (index 0), the
        patches' (1 to 16), the tones' (17 to 48); name and its search form as NUL-ended UTF-8. */
    template <typename Visit>
    void forEachName (Visit&& visit) const
    {
        std::string upper;
        const char* form = text.data();
        const char* own = form + ownNamesAt;
        for (int index = 0; index < nameCount; ++index)
        {
            const auto formLength = std::strlen (form);
            visit (index, isUpperCaseOfForm (index) ? upperCase (upper, form, formLength) : own, form);
            form += formLength + 1;
            own += std::strlen (own) + 1;
        }
    }

private:
    struct Unfilled
    {
    };
    explicit IndexVolume (Unfilled) {}
    bool isUpperCaseOfForm (int index) const { return ((upperCaseNames >> index) & 1) != 0; }
    static const char* upperCase (std::string& out, const char* form, size_t length);
    juce::String nameAt (int index) const;

    // The search forms, then the names that are not simply their form in upper case (ASCII
    // without a small letter, as names on disks are): those are left empty there.
    std::string text;
    size_t ownNamesAt = 0;
    juce::uint64 upperCaseNames = 0; // bit n: name n is its form in upper case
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

/** Code-point order, as juce::String's own, compared on the UTF-8 bytes: the same order, and
    quicker over the long folder names that paths share. */
struct PathOrder
{
    bool operator() (const juce::String& a, const juce::String& b) const
    {
        return std::strcmp (a.toRawUTF8(), b.toRawUTF8()) < 0;
    }
};

/** Keyed by full path. */
using IndexEntries = std::map<juce::String, IndexEntry, PathOrder>;

/** The index file's text: one JSON object on one line, UTF-8.
    {"version":1,"files":[{"path","modified","size","volumes":[{"volume","name","patches","tones"}],"device"}]} */
namespace indexfile
{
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
