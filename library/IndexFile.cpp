#include "library/IndexFile.h"

#include "library/SearchText.h"
#include "platform/FileNames.h"
#include "platform/WholeFiles.h"
#include "plugin/Utf8Text.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane
{
namespace
{
/** The names, each ended by a NUL, exactly count of them: those past count are dropped,
    missing ones are empty. */
std::string joinNames (const juce::String& name, const juce::StringArray& patches, const juce::StringArray& tones)
{
    std::string names (name.toRawUTF8());
    names += '\0';
    for (const auto* list : { &patches, &tones })
    {
        const auto count = list == &patches ? indexfile::patchCount : indexfile::toneCount;
        for (int slot = 0; slot < count; ++slot)
            names.append (slot < list->size() ? (*list)[slot].toRawUTF8() : "").append (1, '\0');
    }
    return names;
}
} // namespace

IndexVolume::IndexVolume (int v, const juce::String& name, const juce::StringArray& patches,
                          const juce::StringArray& tones)
    : IndexVolume (fromNames (v, joinNames (name, patches, tones)))
{
}

IndexVolume IndexVolume::fromNames (int volume, const std::string& names)
{
    std::string forms, own;
    forms.reserve (names.size() + nameCount);
    own.reserve (nameCount);
    juce::uint64 upper = 0;
    const char* name = names.c_str();
    const char* const namesEnd = name + names.size();
    for (int index = 0; index < nameCount; ++index)
    {
        const char* current = name < namesEnd ? name : "";
        const auto length = std::strlen (current);
        appendSearchForm (forms, current);
        // ASCII without a small letter, as names on disks are: the name is its form in upper case.
        if (std::all_of (current, current + length,
                         [] (char c) { return (unsigned char) c < 0x80 && ! (c >= 'a' && c <= 'z'); }))
            upper |= juce::uint64 { 1 } << index;
        else
            own.append (current, length);
        own += '\0';
        if (name < namesEnd)
            name += length + 1;
    }

    IndexVolume result { Unfilled() };
    result.volume = volume;
    result.text.reserve (forms.size() + own.size());
    result.text.append (forms).append (own);
    result.ownNamesAt = forms.size();
    result.upperCaseNames = upper;
    return result;
}

const char* IndexVolume::upperCase (std::string& out, const char* form, size_t length)
{
    out.assign (form, length);
    for (auto& c : out)
        if (c >= 'a' && c <= 'z')
            c = (char) (c - 'a' + 'A');
    return out.c_str();
}

juce::String IndexVolume::nameAt (int index) const
{
    juce::String result;
    forEachName (
        [&] (int i, const char* name, const char*)
        {
            if (i == index)
                result = juce::String::fromUTF8 (name);
        });
    return result;
}

juce::String IndexVolume::name() const
{
    return nameAt (0);
}

juce::String IndexVolume::patch (int slot) const
{
    return nameAt (1 + slot);
}

juce::String IndexVolume::tone (int slot) const
{
    return nameAt (1 + indexfile::patchCount + slot);
}

juce::StringArray IndexVolume::patches() const
{
    juce::StringArray names;
    forEachName (
        [&names] (int index, const char* name, const char*)
        {
            if (index >= 1 && index <= indexfile::patchCount)
                names.add (juce::String::fromUTF8 (name));
        });
    return names;
}

juce::StringArray IndexVolume::tones() const
{
    juce::StringArray names;
    forEachName (
        [&names] (int index, const char* name, const char*)
        {
            if (index > indexfile::patchCount)
                names.add (juce::String::fromUTF8 (name));
        });
    return names;
}
} // namespace orvane

namespace orvane::indexfile
{
namespace
{
bool isSpace (char c)
{
    return juce::CharacterFunctions::isWhitespace (c);
}

/** A reader of exactly what the index needs from JSON, in one pass over the UTF-8, checking
    it as it goes: JUCE's parser builds objects for the whole file, gigabytes for a collection.
    Anything JUCE's writer or ours wrote reads; nesting is bounded, members of other names are
    passed over. */
class Reader
{
public:
    Reader (const char* begin, const char* textEnd) : p (begin), end (textEnd) {}

    /** Goes on over another copy of the text, which begins where the reader was at depth. */
    void rebase (const char* begin, const char* textEnd, int atDepth)
    {
        p = begin;
        end = textEnd;
        depth = atDepth;
    }

    enum class Kind
    {
        missing, // null, which JUCE reads as a missing member
        string,
        integer,
        other
    };

    /** The next value, a string appended to *string or an integer read into *integer when of
        that kind; false when damaged. */
    bool value (Kind& kind, std::string* string, juce::int64* integer)
    {
        skipSpace();
        if (p == end)
            return false;
        switch (*p)
        {
            case '"':
            {
                kind = Kind::string;
                if (string != nullptr)
                    return this->string (*string);
                std::string ignored;
                return this->string (ignored);
            }
            case '{':
                kind = Kind::other;
                return object ([this] (const std::string&) { return skip(); });
            case '[':
                kind = Kind::other;
                return array ([this] { return skip(); });
            case 't':
                kind = Kind::other;
                return word ("true");
            case 'f':
                kind = Kind::other;
                return word ("false");
            case 'n':
                kind = Kind::missing;
                return word ("null");
            default:
                return number (kind, integer);
        }
    }

    bool skip()
    {
        Kind kind;
        return value (kind, nullptr, nullptr);
    }

    /** Calls member (key) at each member's value, which it must read. */
    template <typename Member>
    bool object (Member&& member)
    {
        std::string key;
        return items ('{', '}',
                      [&]
                      {
                          key.clear();
                          skipSpace();
                          return p < end && *p == '"' && string (key) && expect (':') && member (key);
                      });
    }

    /** Calls element() at each element, which it must read. */
    template <typename Element>
    bool array (Element&& element)
    {
        return items ('[', ']', element);
    }

    bool atEnd()
    {
        skipSpace();
        return p == end;
    }

    /** The first character of the next value; 0 at the end. */
    char next()
    {
        skipSpace();
        return p < end ? *p : 0;
    }

    bool wasTooDeep() const { return tooDeep; }

    /** Past the opening bracket of an object or list that is read item by item. */
    bool enter (char bracket) { return open (bracket); }
    /** Past the comma after an item, or past the closing bracket. */
    bool take (char delimiter)
    {
        if (! expect (delimiter))
            return false;
        if (delimiter != ',')
            --depth;
        return true;
    }
    /** A member's key and its colon. */
    bool key (std::string& out)
    {
        out.clear();
        return next() == '"' && string (out) && expect (':');
    }

    /** Where the reader is, to come back to. */
    struct Mark
    {
        const char* p;
        int depth;
    };
    Mark mark() const { return { p, depth }; }

    /** From the mark, past a damaged element of a list to the comma or bracket that ends it;
        brackets and strings within are counted and their UTF-8 checked. False when the text
        ends first. */
    bool passOver (Mark from)
    {
        p = from.p;
        depth = from.depth;
        for (int level = 0; p < end;)
        {
            const auto c = *p;
            if (c == '"')
            {
                std::string ignored;
                if (! string (ignored))
                    return false;
                continue;
            }
            if ((unsigned char) c >= 0x80)
            {
                bool wellFormed = false;
                p += utf8CharacterLength ((const unsigned char*) p, (size_t) (end - p), wellFormed);
                if (! wellFormed)
                    return false;
                continue;
            }
            if ((c == ']' || c == '}' || c == ',') && level == 0)
                return true;
            if (c == '[' || c == '{')
                ++level;
            else if (c == ']' || c == '}')
                --level;
            ++p;
        }
        return false;
    }

private:
    void skipSpace()
    {
        while (p < end && isSpace (*p))
            ++p;
    }

    bool expect (char c)
    {
        skipSpace();
        if (p == end || *p != c)
            return false;
        ++p;
        return true;
    }

    bool open (char bracket)
    {
        if (! expect (bracket))
            return false;
        if (++depth > maxNesting)
            tooDeep = true;
        return ! tooDeep;
    }

    /** The comma-separated items between the brackets, each read by item. */
    template <typename Item>
    bool items (char openBracket, char closeBracket, Item&& item)
    {
        if (! open (openBracket))
            return false;
        for (bool first = true;; first = false)
        {
            skipSpace();
            if (p < end && *p == closeBracket && first)
                break;
            if (! item())
                return false;
            skipSpace();
            if (p < end && *p == ',')
                ++p;
            else if (p < end && *p == closeBracket)
                break;
            else
                return false;
        }
        ++p;
        --depth;
        return true;
    }

    bool word (const char* text)
    {
        const auto length = std::strlen (text);
        if ((size_t) (end - p) < length || std::memcmp (p, text, length) != 0)
            return false;
        p += length;
        return true;
    }

    /** A number: of integer kind when it has no fraction, no exponent and at most 18 digits. */
    bool number (Kind& kind, juce::int64* integer)
    {
        const bool negative = p < end && *p == '-';
        if (negative)
            ++p;
        const auto digits = [this]
        {
            const auto* start = p;
            while (p < end && *p >= '0' && *p <= '9')
                ++p;
            return (int) (p - start);
        };
        const auto* start = p;
        const auto count = digits();
        if (count == 0)
            return false;
        kind = count <= 18 ? Kind::integer : Kind::other;
        if (kind == Kind::integer && integer != nullptr)
        {
            juce::int64 n = 0;
            for (auto* d = start; d < p; ++d)
                n = n * 10 + (*d - '0');
            *integer = negative ? -n : n;
        }
        if (p < end && *p == '.')
        {
            ++p;
            kind = Kind::other;
            if (digits() == 0)
                return false;
        }
        if (p < end && (*p == 'e' || *p == 'E'))
        {
            ++p;
            kind = Kind::other;
            if (p < end && (*p == '+' || *p == '-'))
                ++p;
            if (digits() == 0)
                return false;
        }
        return true;
    }

    static void appendUtf8 (std::string& out, juce::juce_wchar c)
    {
        char bytes[4];
        const auto length = juce::CharPointer_UTF8 (bytes).getBytesRequiredFor (c);
        juce::CharPointer_UTF8 (bytes).write (c);
        out.append (bytes, length);
    }

    static int hex4 (const char* digits)
    {
        int value = 0;
        for (int i = 0; i < 4; ++i)
        {
            const auto digit = juce::CharacterFunctions::getHexDigitValue (
                (juce::juce_wchar) (unsigned char) digits[i]);
            if (digit < 0)
                return -1;
            value = value * 16 + digit;
        }
        return value;
    }

    /** The quoted string at p, appended as UTF-8 with its escapes resolved. A NUL ends the
        text (as it ends a juce::String): names are kept NUL-separated. */
    bool string (std::string& out)
    {
        const auto* start = p + 1;
        const auto* close = start;
        // Most strings hold no escape: one scan for the quote, one copy.
        unsigned char bits = 0;
        bool nul = false;
        for (; close < end && *close != '"' && *close != '\\'; ++close)
        {
            bits |= (unsigned char) *close;
            nul = nul || *close == 0;
        }
        const auto* escaped = close;
        if (close < end && *close == '\\')
            for (; close < end && *close != '"'; ++close)
            {
                if (*close == '\\' && ++close == end)
                    break;
                bits |= (unsigned char) *close;
                nul = nul || *close == 0;
            }
        if (close >= end)
            return false;
        if ((bits & 0x80) != 0 && ! isWellFormedUtf8 (start, (size_t) (close - start)))
            return false;

        const auto before = out.size();
        out.append (start, (size_t) (escaped - start));
        for (p = escaped; p < close;) // at a backslash
        {
            ++p;
            if (! escape (out, close))
                return false;
            const auto* run = p;
            while (p < close && *p != '\\')
                ++p;
            out.append (run, (size_t) (p - run));
        }
        p = close + 1;
        if (nul)
            out.resize (out.find ('\0', before));
        return true;
    }

    /** The escape after a backslash, ending before close. */
    bool escape (std::string& out, const char* close)
    {
        if (p == close)
            return false;
        const auto c = *p++;
        switch (c)
        {
            case 'a':
                out += '\a';
                return true;
            case 'b':
                out += '\b';
                return true;
            case 'f':
                out += '\f';
                return true;
            case 'n':
                out += '\n';
                return true;
            case 'r':
                out += '\r';
                return true;
            case 't':
                out += '\t';
                return true;
            case 'u':
            {
                // JUCE's writer gives characters beyond U+FFFF as a pair of escapes.
                auto code = close - p >= 4 ? hex4 (p) : -1;
                if (code < 0)
                    return false;
                p += 4;
                if (code >= 0xD800 && code <= 0xDBFF && close - p >= 6 && p[0] == '\\' && p[1] == 'u')
                {
                    const auto low = hex4 (p + 2);
                    if (low >= 0xDC00 && low <= 0xDFFF)
                    {
                        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                        p += 6;
                    }
                }
                // A byte of a file name that is not UTF-8 is kept as it was written.
                const bool unpaired = code >= 0xD800 && code <= 0xDFFF && platform::keptByte (code) < 0;
                appendUtf8 (out, unpaired || code == 0 ? 0xFFFD : (juce::juce_wchar) code);
                return true;
            }
            default:
                out += c; // ", \, / and whatever else stands for itself
                return true;
        }
    }

    const char* p;
    const char* end;
    int depth = 0;
    bool tooDeep = false;
};

/** The text being read: one already in memory, or a file's, read a piece at a time into a
    buffer that keeps only what the parse has not yet passed: a collection's index is hundreds
    of MB, parsed while in the cache rather than held whole. */
class Source
{
public:
    Source (const char* text, size_t length) : data (text), size (length) {}
    explicit Source (RegularFileReader& in) : file (&in), complete (false) {}

    const char* begin() const { return data; }
    const char* end() const { return data + size; }
    bool isComplete() const { return complete; }
    bool failed() const { return readFailed; }

    /** Drops the text before keep and reads more after the rest, until the end of the file. */
    void more (const char* keep)
    {
        if (complete)
            return;
        const auto kept = (size_t) (end() - keep);
        if (kept > 0)
            std::memmove (buffer.data(), keep, kept);
        if (buffer.size() - kept < pieceBytes)
            buffer.resize (std::max (2 * buffer.size(), kept + pieceBytes));
        const auto got = file->read (buffer.data() + kept, buffer.size() - kept);
        readFailed = got < 0;
        complete = got <= 0;
        data = buffer.data();
        size = kept + (size_t) std::max (got, juce::int64 { 0 });
    }

private:
    static constexpr size_t pieceBytes = 1 << 18;

    const char* data = nullptr;
    size_t size = 0;
    RegularFileReader* const file = nullptr;
    bool complete = true;
    bool readFailed = false;
    std::vector<char> buffer;
};

/** Runs a step of the parse from where the reader is: a step cut short by the end of what has
    been read runs again from the same place over more of the text. */
template <typename Step>
bool retry (Reader& reader, Source& source, Step&& step)
{
    for (;;)
    {
        const auto mark = reader.mark();
        if (step())
            return true;
        if (reader.wasTooDeep() || source.isComplete())
            return false;
        source.more (mark.p);
        reader.rebase (source.begin(), source.end(), mark.depth);
    }
}

/** Reads a member's value when it is of the kind asked for or missing; wrongKind is set otherwise. */
bool readString (Reader& reader, std::string& out, bool& wrongKind)
{
    Reader::Kind kind;
    std::string text;
    if (! reader.value (kind, &text, nullptr))
        return false;
    if (kind == Reader::Kind::string)
        out = std::move (text);
    else
        wrongKind = wrongKind || kind != Reader::Kind::missing;
    return true;
}

bool readInteger (Reader& reader, juce::int64& out, bool& wrongKind)
{
    Reader::Kind kind;
    juce::int64 number = 0;
    if (! reader.value (kind, nullptr, &number))
        return false;
    if (kind == Reader::Kind::integer)
        out = number;
    else
        wrongKind = wrongKind || kind != Reader::Kind::missing;
    return true;
}

/** A value where a list belongs: only null, which reads as no list, is not of the wrong kind. */
bool readNotAList (Reader& reader, bool& wrongKind)
{
    Reader::Kind kind;
    if (! reader.value (kind, nullptr, nullptr))
        return false;
    wrongKind = wrongKind || kind != Reader::Kind::missing;
    return true;
}

/** Exactly count names, each ended by a NUL; a name that is not a string reads as empty,
    keeping the slots in place. */
bool readNames (Reader& reader, std::string& names, int count, bool& wrongKind)
{
    names.clear();
    int read = 0;
    if (reader.next() != '[')
    {
        if (! readNotAList (reader, wrongKind))
            return false;
    }
    else if (! reader.array (
                 [&]
                 {
                     if (read == count)
                         return reader.skip();
                     Reader::Kind kind;
                     const auto before = names.size();
                     if (! reader.value (kind, &names, nullptr))
                         return false;
                     if (kind != Reader::Kind::string)
                         names.resize (before);
                     names += '\0';
                     ++read;
                     return true;
                 }))
        return false;
    names.append ((size_t) (count - read), '\0');
    return true;
}

/** A list of objects: each element that is one is passed to read; others are passed over. */
template <typename Read>
bool readObjects (Reader& reader, bool& wrongKind, Read&& read)
{
    if (reader.next() != '[')
        return readNotAList (reader, wrongKind);
    return reader.array ([&] { return reader.next() == '{' ? read() : reader.skip(); });
}

/** What the reading of volumes reuses from one to the next. */
struct VolumeText
{
    std::string name, patches, tones, all;
};

bool readVolume (Reader& reader, std::vector<IndexVolume>& volumes, VolumeText& text)
{
    juce::int64 number = 0;
    bool wrongKind = false;
    text.name.clear();
    text.patches.assign ((size_t) patchCount, '\0');
    text.tones.assign ((size_t) toneCount, '\0');
    const bool read = reader.object (
        [&] (const std::string& key)
        {
            if (key == "volume")
                return readInteger (reader, number, wrongKind);
            if (key == "name")
                return readString (reader, text.name, wrongKind);
            if (key == "patches")
                return readNames (reader, text.patches, patchCount, wrongKind);
            if (key == "tones")
                return readNames (reader, text.tones, toneCount, wrongKind);
            return reader.skip();
        });
    if (! read)
        return false;
    if (wrongKind)
        return true;
    text.all.assign (text.name).append (1, '\0').append (text.patches).append (text.tones);
    volumes.push_back (IndexVolume::fromNames ((int) number, text.all));
    return true;
}

/** One element of "files" that is an object: false when damaged, else the entry when it is one. */
bool readEntry (Reader& reader, std::optional<IndexEntry>& entry, VolumeText& text)
{
    IndexEntry e;
    std::string path;
    bool wrongKind = false, hasPath = false;
    const bool read = reader.object (
        [&] (const std::string& key)
        {
            if (key == "path")
            {
                Reader::Kind kind;
                path.clear();
                if (! reader.value (kind, &path, nullptr))
                    return false;
                hasPath = kind == Reader::Kind::string;
                return true;
            }
            if (key == "modified")
                return readInteger (reader, e.modified, wrongKind);
            if (key == "size")
                return readInteger (reader, e.size, wrongKind);
            if (key == "device")
            {
                bool ignored = false; // a later addition: a wrong one is only not known
                return readInteger (reader, e.device, ignored);
            }
            if (key == "volumes")
            {
                e.volumes.clear();
                return readObjects (reader, wrongKind, [&] { return readVolume (reader, e.volumes, text); });
            }
            return reader.skip();
        });
    if (! read || ! hasPath || wrongKind)
        return read;
    e.path = juce::String::fromUTF8 (path.data(), (int) path.size());
    // A relative path would resolve against whatever folder the host runs in.
    if (juce::File::isAbsolutePath (e.path))
        entry = std::move (e);
    return true;
}

/** The array of "files", element by element: each well-formed entry stored, a later one of a
    path replacing an earlier; a damaged element is passed over, the others kept. */
bool readFiles (Reader& reader, Source& source, IndexEntries& entries, const StopCheck& shouldStop, bool& stopped)
{
    const auto step = [&] (auto&& run) { return retry (reader, source, run); };
    char next = 0;
    if (! step ([&] { return reader.enter ('['); }) || ! step ([&] { return (next = reader.next()) != 0; }))
        return false;
    if (next == ']')
        return reader.take (']');

    VolumeText text;
    while (next != ']')
    {
        if (shouldStop && shouldStop())
        {
            stopped = true;
            return false;
        }
        const bool read = step (
            [&]
            {
                const auto start = reader.mark();
                std::optional<IndexEntry> entry;
                if ((reader.next() == '{' ? readEntry (reader, entry, text) : reader.skip())
                    && (reader.next() == ',' || reader.next() == ']'))
                {
                    // The file is written in path order: each entry goes last, without a search.
                    if (entry.has_value())
                        entries.insert_or_assign (entries.end(), entry->path, std::move (*entry));
                    return true;
                }
                // Only once all of it is read is an element damaged rather than cut short.
                return source.isComplete() && ! reader.wasTooDeep() && reader.passOver (start);
            });
        if (! read || ! step ([&] { return (next = reader.next()) == ',' || next == ']'; }) || ! reader.take (next))
            return false;
    }
    return true;
}

/** The root object, member by member. */
std::optional<IndexEntries> parse (Source& source, const StopCheck& shouldStop, bool& stopped)
{
    Reader reader (source.begin(), source.end());
    const auto step = [&] (auto&& run) { return retry (reader, source, run); };
    IndexEntries entries;
    char next = 0;
    if (! step ([&] { return reader.enter ('{'); }) || ! step ([&] { return (next = reader.next()) != 0; }))
        return std::nullopt;
    if (next == '}')
        reader.take ('}');

    std::string key;
    while (next != '}')
    {
        if (! step ([&] { return reader.key (key); }))
            return std::nullopt;
        bool read = false;
        if (key != "files")
            read = step ([&] { return reader.skip(); });
        else
        {
            entries.clear(); // the last "files" is the one read
            read = step ([&] { return (next = reader.next()) != 0; })
                   && (next == '[' ? readFiles (reader, source, entries, shouldStop, stopped)
                                   : step ([&] { return reader.skip(); }));
        }
        if (! read || ! step ([&] { return (next = reader.next()) == ',' || next == '}'; }) || ! reader.take (next))
            return std::nullopt;
    }

    // Nothing but blanks after it.
    while (reader.atEnd() && ! source.isComplete())
    {
        source.more (source.end());
        reader.rebase (source.begin(), source.end(), 0);
    }
    if (! reader.atEnd() || source.failed())
        return std::nullopt;
    return entries;
}

void writeString (juce::MemoryOutputStream& out, const char* text)
{
    // Byte-wise over the UTF-8: the bytes of multi-byte characters are all 0x80 or above.
    out << '"';
    for (auto* p = text; *p != 0; ++p)
    {
        const auto byte = (unsigned char) *p;
        if (byte == '"' || byte == '\\')
            out << '\\' << (char) byte;
        else if (byte < 0x20)
            out << "\\u" << juce::String::toHexString ((int) byte).paddedLeft ('0', 4);
        else if (byte < 0x80)
            out.writeByte ((char) byte);
        else
        {
            // A file name that is not UTF-8 can leave a surrogate in a string, which the
            // reader would refuse with the whole file: a byte of it kept in a path goes as an
            // escape, which the reader keeps, so that the path still names its file.
            const auto length = (size_t) (byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2);
            const auto kept = byte == 0xED && (p[1] & 0xFE) == 0xB2 && (p[2] & 0xC0) == 0x80
                                  ? platform::keptByte (0xDC00 | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F))
                                  : -1;
            if (isWellFormedUtf8 (p, length)) // stops at the end of the text, which no sequence holds
            {
                out.write (p, length);
                p += length - 1;
            }
            else if (kept >= 0)
            {
                out << "\\udc" << juce::String::toHexString (kept);
                p += 2;
            }
            else
                out << "\\ufffd";
        }
    }
    out << '"';
}

void writeEntry (juce::MemoryOutputStream& out, const IndexEntry& entry)
{
    out << "{\"path\":";
    writeString (out, entry.path.toRawUTF8());
    out << ",\"modified\":" << entry.modified << ",\"size\":" << entry.size << ",\"volumes\":[";
    bool firstVolume = true;
    for (const auto& volume : entry.volumes)
    {
        out << (firstVolume ? "" : ",") << "{\"volume\":" << volume.volume << ",\"name\":";
        firstVolume = false;
        volume.forEachName (
            [&out] (int index, const char* name, const char*)
            {
                if (index == 1)
                    out << ",\"patches\":[";
                else if (index == 1 + patchCount)
                    out << "],\"tones\":[";
                else if (index > 1)
                    out << ',';
                writeString (out, name);
            });
        out << "]}";
    }
    out << ']';
    // Last, where readers that do not know it pass it over.
    if (entry.device != 0)
        out << ",\"device\":" << entry.device;
    out << '}';
}
} // namespace

std::optional<IndexEntries> read (const char* text, size_t length, const StopCheck& shouldStop)
{
    Source source (text, length);
    bool stopped = false;
    return parse (source, shouldStop, stopped);
}

std::optional<IndexEntries> read (const juce::String& text, const StopCheck& shouldStop)
{
    return read (text.toRawUTF8(), text.getNumBytesAsUTF8(), shouldStop);
}

FileRead readFile (const juce::File& file, const StopCheck& shouldStop, juce::int64 maxBytes)
{
    if (! file.exists())
        return {};

    RegularFileReader in (file, maxBytes);
    if (! in.isOpen())
        return { FileState::unreadable, {} };
    Source source (in);
    bool stopped = false;
    auto entries = parse (source, shouldStop, stopped);
    if (stopped)
        return { FileState::stopped, {} };
    if (! entries.has_value())
        return { FileState::unreadable, {} };
    return { FileState::read, std::move (*entries) };
}

juce::String write (const IndexEntries& entries)
{
    juce::MemoryOutputStream out;
    out << "{\"version\":1,\"files\":[";
    bool first = true;
    for (const auto& [path, entry] : entries)
    {
        if (! first)
            out << ',';
        first = false;
        writeEntry (out, entry);
    }
    out << "]}";
    return out.toUTF8();
}

juce::int64 bytesOf (const IndexEntry& entry)
{
    juce::MemoryOutputStream out;
    writeEntry (out, entry);
    return (juce::int64) out.getDataSize() + 1;
}

} // namespace orvane::indexfile
