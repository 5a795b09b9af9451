#include "library/IndexFile.h"

#include "platform/WholeFiles.h"
#include "plugin/JsonLimits.h"
#include "plugin/Utf8Text.h"

#include <cstring>
#include <optional>
#include <vector>

namespace orvane::indexfile
{
namespace
{
// Members may be missing (they read as empty or 0); present ones must have their type.
bool isIntegerOrMissing (const juce::var& value)
{
    return value.isVoid() || value.isInt() || value.isInt64();
}

bool isStringOrMissing (const juce::var& value)
{
    return value.isVoid() || value.isString();
}

bool isArrayOrMissing (const juce::var& value)
{
    return value.isVoid() || value.isArray();
}

bool isObject (const juce::var& value)
{
    return value.getDynamicObject() != nullptr; // var::isObject is true for arrays too
}

/** Exactly count names; a name that is not a string reads as empty, keeping the slots in place. */
juce::StringArray readNames (const juce::var& value, int count)
{
    juce::StringArray names;
    for (int i = 0; i < count; ++i)
    {
        const auto& name = i < value.size() ? value[i] : juce::var();
        names.add (name.isString() ? name.toString() : juce::String());
    }
    return names;
}

std::optional<IndexVolume> readVolume (const juce::var& value)
{
    const auto& number = value["volume"];
    const auto& name = value["name"];
    const auto& patches = value["patches"];
    const auto& tones = value["tones"];
    if (! isObject (value) || ! isIntegerOrMissing (number) || ! isStringOrMissing (name)
        || ! isArrayOrMissing (patches) || ! isArrayOrMissing (tones))
        return std::nullopt;

    return IndexVolume { (int) number, name.toString(), readNames (patches, patchCount), readNames (tones, toneCount) };
}

std::optional<IndexEntry> readEntry (const juce::var& value)
{
    const auto& path = value["path"];
    const auto& modified = value["modified"];
    const auto& size = value["size"];
    const auto& volumes = value["volumes"];
    // A relative path would resolve against whatever folder the host runs in.
    if (! isObject (value) || ! path.isString() || ! juce::File::isAbsolutePath (path.toString())
        || ! isIntegerOrMissing (modified) || ! isIntegerOrMissing (size) || ! isArrayOrMissing (volumes))
        return std::nullopt;

    IndexEntry entry { path.toString(), (juce::int64) modified, (juce::int64) size, {} };
    if (const auto* list = volumes.getArray())
        for (const auto& v : *list)
            if (auto volume = readVolume (v))
                entry.volumes.push_back (std::move (*volume));
    return entry;
}

/** The brackets of the array held by the root object's last "files" member and the commas
    between its items, as byte offsets into the UTF-8: found in one pass, so the items can be
    parsed one by one. Nothing when there is no such array. */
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
    char quote = 0; // the parser takes ' as well as "
    size_t stringStart = 0;
    for (size_t i = 0; i < length; ++i)
    {
        const auto c = text[i];
        if (quote != 0)
        {
            if (c == '\\')
                ++i;
            else if (c == quote)
            {
                quote = 0;
                after = depth == 1 && c == '"' && i - stringStart == sizeof (filesKey) - 1
                                && std::memcmp (text + stringStart, filesKey, sizeof (filesKey) - 1) == 0
                            ? After::key
                            : After::other;
            }
            continue;
        }
        if (juce::CharacterFunctions::isWhitespace (c))
            continue;

        if (c == '"' || c == '\'')
        {
            quote = c;
            stringStart = i + 1;
        }
        else if (c == '[' || c == '{')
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
        else
            out.writeByte ((char) byte);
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
} // namespace

bool fitsParser (const juce::String& text)
{
    return fitsJsonParser (text, maxNesting);
}

std::optional<IndexEntries> read (const juce::String& text, const StopCheck& shouldStop)
{
    if (! fitsParser (text))
        return std::nullopt;

    // The text around the files' array is parsed with the array emptied, then the files one
    // by one: parsing 30,000 volumes whole takes long enough to hold up the host's shutdown.
    const auto* utf8 = text.toRawUTF8();
    const auto length = text.getNumBytesAsUTF8();
    const auto files = findFilesArray (utf8, length);
    const auto around = files.has_value() ? juce::String::fromUTF8 (utf8, (int) files->open + 1)
                                                + juce::String::fromUTF8 (utf8 + files->close)
                                          : text;
    juce::var root;
    // Empty text parses, to nothing: not an index either.
    if (juce::JSON::parse (around, root).failed() || ! isObject (root))
        return std::nullopt;

    IndexEntries entries;
    const auto add = [&entries] (const juce::var& file)
    {
        if (auto entry = readEntry (file))
            entries[entry->path] = std::move (*entry);
    };
    if (const auto* list = root["files"].getArray())
        for (const auto& file : *list)
            add (file);
    if (! files.has_value())
        return entries;

    auto begin = files->open + 1;
    for (size_t item = 0; item <= files->commas.size(); ++item)
    {
        if (shouldStop && shouldStop())
            return std::nullopt;
        const auto end = item < files->commas.size() ? files->commas[item] : files->close;
        juce::var file;
        if (juce::JSON::parse (juce::String::fromUTF8 (utf8 + begin, (int) (end - begin)), file).wasOk())
            add (file);
        begin = end + 1;
    }
    return entries;
}

std::optional<IndexEntries> readFile (const juce::File& file, const StopCheck& shouldStop)
{
    const auto bytes = readRegularFile (file, maxFileBytes);
    if (! bytes.has_value() || ! isWellFormedUtf8 (static_cast<const char*> (bytes->getData()), bytes->getSize()))
        return std::nullopt;
    return read (juce::String::fromUTF8 ((const char*) bytes->getData(), (int) bytes->getSize()), shouldStop);
}

juce::String write (const IndexEntries& entries)
{
    juce::MemoryOutputStream out;
    out << "{\"version\":1,\"files\":[";
    bool firstFile = true;
    for (const auto& [path, entry] : entries)
    {
        out << (firstFile ? "" : ",") << "{\"path\":";
        firstFile = false;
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
        out << "]}";
    }
    out << "]}";
    return out.toUTF8();
}

} // namespace orvane::indexfile
