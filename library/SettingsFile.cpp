#include "library/SettingsFile.h"

#include "platform/FileNames.h"
#include "plugin/Utf8Text.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

namespace orvane::settingsfile
{
namespace
{
const juce::Identifier rootTag ("PROPERTIES");
const juce::Identifier valueTag ("VALUE");
const juce::Identifier nameAttribute ("name");
const juce::Identifier valueAttribute ("val");
constexpr std::string_view replacementCharacter ("\xEF\xBF\xBD");

bool isSpace (char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string_view nameOf (const juce::Identifier& name)
{
    return name.getCharPointer().getAddress();
}

bool equalsIgnoringCase (std::string_view a, std::string_view b)
{
    const auto lower = [] (char c) { return c >= 'A' && c <= 'Z' ? (char) (c - 'A' + 'a') : c; };
    return a.size() == b.size()
           && std::equal (a.begin(), a.end(), b.begin(), [&] (char x, char y) { return lower (x) == lower (y); });
}

/** Tag names match ignoring case, as the framework's reader matches them. */
bool isTag (std::string_view name, const juce::Identifier& tag)
{
    return equalsIgnoringCase (name, nameOf (tag));
}

void appendCodePoint (std::string& out, juce::uint32 c)
{
    // A byte of a file name that is not UTF-8 is kept as the path holds it, so that it still names the file.
    const bool unpaired = c >= 0xD800 && c <= 0xDFFF && orvane::platform::keptByte ((juce::juce_wchar) c) < 0;
    if (c == 0 || unpaired || c > 0x10FFFF)
        out.append (replacementCharacter);
    else if (c < 0x80)
        out.push_back ((char) c);
    else if (c < 0x800)
        out.append ({ (char) (0xC0 | (c >> 6)), (char) (0x80 | (c & 0x3F)) });
    else if (c < 0x10000)
        out.append ({ (char) (0xE0 | (c >> 12)), (char) (0x80 | ((c >> 6) & 0x3F)), (char) (0x80 | (c & 0x3F)) });
    else
        out.append ({ (char) (0xF0 | (c >> 18)), (char) (0x80 | ((c >> 12) & 0x3F)), (char) (0x80 | ((c >> 6) & 0x3F)),
                      (char) (0x80 | (c & 0x3F)) });
}

/** One element's tag: for a VALUE in the root, its key and value as well-formed UTF-8. */
struct Tag
{
    std::string_view name;
    std::optional<std::string> key, value;
    bool empty = false; // closed by "/>"
};

/** Reads the property-file XML and nothing else, in one pass: the framework's reader copies a
    quoted value again for each character it adds to it (a 256 KB value took 11 s). Accepts
    the declaration, comments, processing instructions, CDATA, the five named entities and
    character references; refuses a DOCTYPE, unknown entities, unclosed markup and nesting
    past maxNesting. Bytes that are not UTF-8, and NUL, read as U+FFFD. */
class Reader
{
public:
    Reader (const char* text, size_t size) : p (text), end (text + size) {}

    std::optional<SettingsValues> read()
    {
        if (startsWith ("\xEF\xBB\xBF"))
            p += 3;
        if (! skipProlog())
            return std::nullopt;
        if (p == end)
            return SettingsValues(); // an empty file holds no values

        Tag root;
        bool content = false;
        if (! startsWith ("<") || startsWith ("<!") || ! readTag (root, false) || ! isTag (root.name, rootTag)
            || ! (root.empty || readContent (1, content)))
            return std::nullopt;
        return std::move (values);
    }

private:
    bool startsWith (std::string_view s) const
    {
        return (size_t) (end - p) >= s.size() && std::memcmp (p, s.data(), s.size()) == 0;
    }

    /** Moves past the opening, then past the next s after it; false when there is none. */
    bool skipPast (size_t opening, std::string_view s)
    {
        p = std::search (p + opening, end, s.begin(), s.end());
        if (p == end)
            return false;
        p += s.size();
        return true;
    }

    void skipSpace()
    {
        while (p < end && isSpace (*p))
            ++p;
    }

    /** Comments and processing instructions (the declaration among them); false when one is unclosed. */
    bool skipCommentOrInstruction (bool& skipped)
    {
        skipped = true;
        if (startsWith ("<!--"))
            return skipPast (4, "-->");
        if (startsWith ("<?"))
            return skipPast (2, "?>");
        skipped = false;
        return true;
    }

    bool skipProlog()
    {
        for (bool skipped = true; skipped;)
        {
            skipSpace();
            if (! skipCommentOrInstruction (skipped))
                return false;
        }
        return true;
    }

    std::string_view readName()
    {
        const auto* start = p;
        while (p < end && ! isSpace (*p) && std::string_view ("<>/=\"'&").find (*p) == std::string_view::npos
               && *p != '\0')
            ++p;
        return { start, (size_t) (p - start) };
    }

    /** From '<' to the end of the tag. Only a VALUE's "name" and "val" are kept, when asked for. */
    bool readTag (Tag& tag, bool keepValue)
    {
        ++p;
        tag.name = readName();
        if (tag.name.empty())
            return false;
        keepValue = keepValue && isTag (tag.name, valueTag);

        for (;;)
        {
            skipSpace();
            if (startsWith (">") || startsWith ("/>"))
            {
                tag.empty = *p == '/';
                p += tag.empty ? 2 : 1;
                return true;
            }

            const auto attribute = readName();
            skipSpace();
            if (attribute.empty() || ! startsWith ("="))
                return false;
            ++p;
            skipSpace();
            if (! startsWith ("\"") && ! startsWith ("'"))
                return false;

            // The first of a repeated attribute counts, as with the framework's reader.
            auto* into = ! keepValue                            ? nullptr
                         : attribute == nameOf (nameAttribute)  ? &tag.key
                         : attribute == nameOf (valueAttribute) ? &tag.value
                                                                : nullptr;
            if (into != nullptr && ! into->has_value())
                into->emplace();
            else
                into = nullptr;
            if (! readQuoted (into != nullptr ? &**into : nullptr))
                return false;
        }
    }

    bool readQuoted (std::string* out)
    {
        const char quote = *p++;
        for (;;)
        {
            const auto* run = p;
            while (p < end && *p != quote && *p != '&' && *p != '\0')
                ++p;
            if (out != nullptr)
                appendWellFormedUtf8 (*out, run, (size_t) (p - run));

            if (p == end)
                return false;
            if (*p == quote)
            {
                ++p;
                return true;
            }
            if (*p == '\0')
            {
                ++p;
                if (out != nullptr)
                    out->append (replacementCharacter);
            }
            else if (! readReference (out))
                return false;
        }
    }

    /** From '&' to ';': a named entity or a character reference (one that names no character
        gives U+FFFD). */
    bool readReference (std::string* out)
    {
        ++p;
        static constexpr std::pair<std::string_view, char> named[] { { "amp;", '&' },
                                                                     { "quot;", '"' },
                                                                     { "apos;", '\'' },
                                                                     { "lt;", '<' },
                                                                     { "gt;", '>' } };
        for (const auto& [name, c] : named)
            if ((size_t) (end - p) >= name.size() && equalsIgnoringCase ({ p, name.size() }, name))
            {
                p += name.size();
                if (out != nullptr)
                    out->push_back (c);
                return true;
            }

        if (! startsWith ("#"))
            return false;
        ++p;
        const bool hex = startsWith ("x") || startsWith ("X");
        p += hex ? 1 : 0;

        juce::uint32 code = 0;
        const auto* digits = p;
        for (; p < end && *p != ';'; ++p)
        {
            const auto digit = hex ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) *p)
                                   : (*p >= '0' && *p <= '9' ? *p - '0' : -1);
            if (digit < 0)
                return false;
            code = std::min (code * (hex ? 16u : 10u) + (juce::uint32) digit, 0x110000u);
        }
        if (p == end || p == digits)
            return false;
        ++p;
        if (out != nullptr)
            appendCodePoint (*out, code);
        return true;
    }

    /** An element's content at this depth, up to and past its end tag. In the root (depth 1),
        each VALUE with no content of its own gives a value; content tells whether there was an
        element or text. */
    bool readContent (int depth, bool& content)
    {
        for (;;)
        {
            const auto* text = p;
            p = std::find (p, end, '<');
            content = content || std::any_of (text, p, [] (char c) { return ! isSpace (c); });

            bool skipped = false;
            if (p == end || ! skipCommentOrInstruction (skipped))
                return false;
            if (skipped)
                continue;
            if (startsWith ("</"))
                return skipPast (2, ">");
            if (startsWith ("<![CDATA["))
            {
                content = true;
                if (! skipPast (9, "]]>"))
                    return false;
                continue;
            }
            if (startsWith ("<!") || depth + 1 > maxNesting)
                return false;

            Tag tag;
            bool inner = false;
            if (! readTag (tag, depth == 1) || ! (tag.empty || readContent (depth + 1, inner)))
                return false;
            content = true;

            // A value stored as an element is not one of ours: none of our values is XML.
            if (tag.key.has_value() && ! tag.key->empty() && ! inner)
                add (*tag.key, tag.value.value_or (std::string()));
        }
    }

    void add (const std::string& key, const std::string& value)
    {
        auto name = juce::String::fromUTF8 (key.data(), (int) key.size());
        auto text = juce::String::fromUTF8 (value.data(), (int) value.size());
        if (const auto [place, added] = placeOf.emplace (name, values.size()); added)
            values.emplace_back (std::move (name), std::move (text));
        else
            values[place->second].second = std::move (text);
    }

    const char* p;
    const char* const end;
    SettingsValues values;
    std::unordered_map<juce::String, size_t> placeOf;
};
} // namespace

std::optional<SettingsValues> read (const void* data, size_t size)
{
    if (size > (size_t) maxBytes)
        return std::nullopt;
    auto values = Reader (static_cast<const char*> (data), size).read();
    if (values)
        keepNewestPositions (*values);
    return values;
}

juce::String write (const SettingsValues& values)
{
    juce::XmlElement xml (rootTag);
    // Prepending is constant time; appending walks the children each time.
    for (auto it = values.rbegin(); it != values.rend(); ++it)
    {
        auto* e = new juce::XmlElement (valueTag);
        e->setAttribute (nameAttribute, it->first);
        e->setAttribute (valueAttribute, it->second);
        xml.prependChildElement (e);
    }

    // Sized ahead: grown a megabyte at a time, a file near the cap is copied over and over.
    size_t bytes = 256;
    for (const auto& [key, value] : values)
        bytes += key.getNumBytesAsUTF8() + value.getNumBytesAsUTF8() + 64;
    juce::MemoryOutputStream out (bytes);
    xml.writeTo (out);
    return out.toUTF8();
}

void keepNewestPositions (SettingsValues& values)
{
    const auto isPosition = [] (const auto& value) { return value.first.startsWith (positionPrefix); };
    auto surplus = (int) std::count_if (values.begin(), values.end(), isPosition) - maxPositions;
    if (surplus <= 0)
        return;

    SettingsValues kept;
    kept.reserve (values.size());
    for (auto& value : values)
        if (! (isPosition (value) && surplus-- > 0))
            kept.push_back (std::move (value));
    values = std::move (kept);
}

} // namespace orvane::settingsfile
