#include "library/IndexFile.h"

#include "platform/FileNames.h"
#include "platform/WholeFiles.h"
#include "plugin/Utf8Text.h"

#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace orvane::indexfile
{
namespace
{
bool isSpace (char c)
{
    return juce::CharacterFunctions::isWhitespace (c);
}

/** A reader of exactly what the index needs from JSON, in one pass over the UTF-8: JUCE's
    parser builds objects for the whole file, some 170 MB for 30,000 volumes. Anything JUCE's
    writer or ours wrote reads; nesting is bounded, members of other names are passed over. */
class Reader
{
public:
    /** Names seen so far, by their bytes in the text: a name met again is shared, not copied.
        Collections repeat names by the thousand, so a large index takes less time and memory. */
    using Names = std::unordered_map<std::string_view, juce::String>;

    Reader (const char* begin, const char* end, int depth, Names* names = nullptr)
        : p (begin), end (end), depth (depth), names (names)
    {
    }

    enum class Kind
    {
        missing, // null, which JUCE reads as a missing member
        string,
        integer,
        other
    };

    /** The next value, read into the string or integer when of that kind; false when damaged.
        A name is shared with the same name read before. */
    bool value (Kind& kind, juce::String* string, juce::int64* integer, bool isName = false)
    {
        skipSpace();
        if (p == end)
            return false;
        switch (*p)
        {
            case '"':
                kind = Kind::string;
                return this->string (string, isName);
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
        return items ('{', '}', [&] { return rawString (key) && expect (':') && member (key); });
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

    const char* position() const { return p; }
    bool wasTooDeep() const { return tooDeep; }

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

    /** A quoted string as UTF-8 bytes, its escapes resolved. */
    bool rawString (std::string& out)
    {
        out.clear();
        if (! expect ('"'))
            return false;
        for (;;)
        {
            const auto* run = p;
            while (p < end && *p != '"' && *p != '\\')
                ++p;
            out.append (run, (size_t) (p - run));
            if (p == end)
                return false;
            if (*p++ == '"')
                return true;
            if (p == end)
                return false;
            const auto c = *p++;
            switch (c)
            {
                case 'a':
                    out += '\a';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'u':
                {
                    // JUCE's writer gives characters beyond U+FFFF as a pair of escapes.
                    auto code = end - p >= 4 ? hex4 (p) : -1;
                    if (code < 0)
                        return false;
                    p += 4;
                    if (code >= 0xD800 && code <= 0xDBFF && end - p >= 6 && p[0] == '\\' && p[1] == 'u')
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
                    break;
                }
                default:
                    out += c;
                    break; // ", \, / and whatever else stands for itself
            }
        }
    }

    bool string (juce::String* out, bool isName)
    {
        // Most names have no escapes: made straight from the text.
        const auto* start = p + 1;
        const auto* close = start;
        while (close < end && *close != '"' && *close != '\\')
            ++close;
        if (close < end && *close == '"')
        {
            if (out != nullptr && close == start)
                *out = juce::String(); // a third of the names: slots left empty
            else if (out != nullptr)
                *out = isName && names != nullptr
                           ? shared (std::string_view (start, (size_t) (close - start)))
                           : juce::String (juce::CharPointer_UTF8 (start), juce::CharPointer_UTF8 (close));
            p = close + 1;
            return true;
        }
        std::string bytes;
        if (! rawString (bytes))
            return false;
        if (out != nullptr)
            *out = juce::String::fromUTF8 (bytes.data(), (int) bytes.size());
        return true;
    }

    juce::String shared (std::string_view bytes)
    {
        auto known = names->find (bytes);
        if (known == names->end())
            known = names
                        ->emplace (bytes, juce::String (juce::CharPointer_UTF8 (bytes.data()),
                                                        juce::CharPointer_UTF8 (bytes.data() + bytes.size())))
                        .first;
        return known->second;
    }

    const char* p;
    const char* const end;
    int depth;
    Names* const names;
    bool tooDeep = false;
};

/** Reads a member's value when it is of the kind asked for or missing; wrongKind is set otherwise. */
bool readString (Reader& reader, juce::String& out, bool& wrongKind, bool isName = false)
{
    Reader::Kind kind;
    juce::String text;
    if (! reader.value (kind, &text, nullptr, isName))
        return false;
    if (kind == Reader::Kind::string)
        out = text;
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

/** Exactly count names; a name that is not a string reads as empty, keeping the slots in place. */
bool readNames (Reader& reader, juce::StringArray& names, int count, bool& wrongKind)
{
    names.clearQuick();
    names.ensureStorageAllocated (count);
    if (reader.next() != '[')
    {
        if (! readNotAList (reader, wrongKind))
            return false;
    }
    else if (! reader.array (
                 [&]
                 {
                     Reader::Kind kind;
                     juce::String name;
                     const bool wanted = names.size() < count;
                     if (! reader.value (kind, wanted ? &name : nullptr, nullptr, true))
                         return false;
                     if (wanted)
                         names.add (kind == Reader::Kind::string ? std::move (name) : juce::String());
                     return true;
                 }))
        return false;
    while (names.size() < count)
        names.add ({});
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

bool readVolume (Reader& reader, std::vector<IndexVolume>& volumes)
{
    IndexVolume volume;
    juce::int64 number = 0;
    bool wrongKind = false;
    const bool read = reader.object (
        [&] (const std::string& key)
        {
            if (key == "volume")
                return readInteger (reader, number, wrongKind);
            if (key == "name")
                return readString (reader, volume.name, wrongKind, true);
            if (key == "patches")
                return readNames (reader, volume.patches, patchCount, wrongKind);
            if (key == "tones")
                return readNames (reader, volume.tones, toneCount, wrongKind);
            return reader.skip();
        });
    if (! read)
        return false;
    if (wrongKind)
        return true;
    volume.volume = (int) number;
    for (auto* names : { &volume.patches, &volume.tones })
        while (names->size() < (names == &volume.patches ? patchCount : toneCount))
            names->add ({});
    volumes.push_back (std::move (volume));
    return true;
}

/** One element of "files": false when damaged, else the entry when it is one. */
bool readEntry (Reader& reader, std::optional<IndexEntry>& entry)
{
    if (reader.next() != '{')
        return reader.skip();

    IndexEntry e;
    bool wrongKind = false, hasPath = false;
    const bool read = reader.object (
        [&] (const std::string& key)
        {
            if (key == "path")
            {
                Reader::Kind kind;
                if (! reader.value (kind, &e.path, nullptr))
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
                return readObjects (reader, wrongKind, [&] { return readVolume (reader, e.volumes); });
            }
            return reader.skip();
        });
    // A relative path would resolve against whatever folder the host runs in.
    if (read && hasPath && ! wrongKind && juce::File::isAbsolutePath (e.path))
        entry = std::move (e);
    return read;
}

/** The brackets of the array held by the root object's last "files" member and the commas
    between its items, as byte offsets into the UTF-8: found in one pass, so a damaged item
    can be passed over and the others kept. Nothing when there is no such array. */
struct FilesArray
{
    size_t open = 0;
    size_t close = 0;
    std::vector<size_t> commas;
};

std::optional<FilesArray> findFilesArray (const char* text, size_t length)
{
    constexpr char filesKey[] = "files";
    enum class After
    {
        other,
        key,
        colon
    } after = After::other;
    std::optional<FilesArray> found;
    FilesArray current;
    bool inFiles = false;
    int depth = 0;
    for (size_t i = 0; i < length; ++i)
    {
        const auto c = text[i];
        if (c == '"')
        {
            const auto start = i + 1;
            for (++i; i < length && text[i] != '"'; ++i)
                if (text[i] == '\\')
                    ++i;
            if (i >= length)
                break; // a string cut short: damaged, as the reader will find
            after = depth == 1 && i - start == sizeof (filesKey) - 1
                            && std::memcmp (text + start, filesKey, sizeof (filesKey) - 1) == 0
                        ? After::key
                        : After::other;
            continue;
        }
        if (isSpace (c))
            continue;

        if (c == '[' || c == '{')
        {
            if (++depth == 2 && c == '[' && after == After::colon)
            {
                current = { i, 0, {} };
                inFiles = true;
            }
        }
        else if (c == ']' || c == '}')
        {
            if (--depth == 1 && inFiles)
            {
                current.close = i;
                found = std::move (current);
                inFiles = false;
            }
        }
        else if (c == ',' && depth == 2 && inFiles)
            current.commas.push_back (i);
        after = c == ':' && after == After::key ? After::colon : After::other;
    }
    return found;
}

void writeString (juce::MemoryOutputStream& out, const juce::String& text)
{
    // Byte-wise over the UTF-8: the bytes of multi-byte characters are all 0x80 or above.
    out << '"';
    for (auto* p = text.toRawUTF8(); *p != 0; ++p)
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

void writeNames (juce::MemoryOutputStream& out, const juce::StringArray& names)
{
    out << '[';
    for (int i = 0; i < names.size(); ++i)
    {
        if (i > 0)
            out << ',';
        writeString (out, names[i]);
    }
    out << ']';
}

void writeEntry (juce::MemoryOutputStream& out, const IndexEntry& entry)
{
    out << "{\"path\":";
    writeString (out, entry.path);
    out << ",\"modified\":" << entry.modified << ",\"size\":" << entry.size << ",\"volumes\":[";
    bool firstVolume = true;
    for (const auto& volume : entry.volumes)
    {
        out << (firstVolume ? "" : ",") << "{\"volume\":" << volume.volume << ",\"name\":";
        firstVolume = false;
        writeString (out, volume.name);
        out << ",\"patches\":";
        writeNames (out, volume.patches);
        out << ",\"tones\":";
        writeNames (out, volume.tones);
        out << '}';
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
    if (! isWellFormedUtf8 (text, length))
        return std::nullopt;

    // The root object is read with the files' array taken as empty, then the files one by one.
    const auto files = findFilesArray (text, length);
    std::string around (text, files.has_value() ? files->open + 1 : length);
    if (files.has_value())
        around.append (text + files->close, length - files->close);

    Reader root (around.data(), around.data() + around.size(), 0);
    const char* filesValue = nullptr; // where the last "files" member's value starts, when an array
    const bool readRoot = root.next() == '{'
                          && root.object (
                              [&] (const std::string& key)
                              {
                                  if (key == "files")
                                      filesValue = root.next() == '[' ? root.position() : nullptr;
                                  return root.skip();
                              })
                          && root.atEnd();
    if (! readRoot)
        return std::nullopt;

    IndexEntries entries;
    if (filesValue == nullptr || ! files.has_value() || (size_t) (filesValue - around.data()) != files->open)
        return entries;

    Reader::Names names;
    auto begin = files->open + 1;
    for (size_t item = 0; item <= files->commas.size(); ++item)
    {
        if (shouldStop && shouldStop())
            return std::nullopt;
        const auto end = item < files->commas.size() ? files->commas[item] : files->close;
        Reader reader (text + begin, text + end, 2, &names);
        std::optional<IndexEntry> entry;
        // An empty item (an empty list) is nothing; a damaged one is passed over.
        if (! reader.atEnd() && readEntry (reader, entry) && reader.atEnd() && entry.has_value())
            entries[entry->path] = std::move (*entry);
        if (reader.wasTooDeep())
            return std::nullopt;
        begin = end + 1;
    }
    return entries;
}

std::optional<IndexEntries> read (const juce::String& text, const StopCheck& shouldStop)
{
    return read (text.toRawUTF8(), text.getNumBytesAsUTF8(), shouldStop);
}

FileRead readFile (const juce::File& file, const StopCheck& shouldStop, juce::int64 maxBytes)
{
    if (! file.exists())
        return {};

    bool stopped = false;
    const auto stop = [&] { return stopped = stopped || (shouldStop && shouldStop()); };
    const auto bytes = readRegularFile (file, maxBytes);
    auto entries = bytes.has_value() ? read ((const char*) bytes->getData(), bytes->getSize(), stop) : std::nullopt;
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
