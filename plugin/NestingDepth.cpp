#include "plugin/NestingDepth.h"

#include <cstring>
#include <initializer_list>

namespace orvane
{
namespace
{
/** A cursor over the text: reading past the end yields 0, as the framework's reader sees it. */
class Scanner
{
public:
    Scanner (const char* text, size_t size) : xml (text), length (size) {}

    char at (size_t offset = 0) const { return pos + offset < length ? xml[pos + offset] : 0; }
    bool atEnd() const { return pos >= length; }
    bool startsWith (const char* token) const
    {
        const auto n = std::strlen (token);
        return pos + n <= length && std::memcmp (xml + pos, token, n) == 0;
    }

    /** Moves past the opener, then past the next occurrence of closer, as the reader does: so
        "<?>" or "<!-->" opens a section rather than closing one. False (at the end) when there is none. */
    bool skipSection (const char* opener, const char* closer)
    {
        pos += std::strlen (opener);
        return skipPast (closer);
    }

    /** Moves past the next occurrence of token; false (at the end) when there is none. */
    bool skipPast (const char* token)
    {
        const auto n = std::strlen (token);
        for (; pos + n <= length; ++pos)
            if (std::memcmp (xml + pos, token, n) == 0)
            {
                pos += n;
                return true;
            }
        pos = length;
        return false;
    }

    /** Skips ASCII white space; false where the reader would skip more (a comment, a PI, other white space). */
    bool skipGap()
    {
        while (at() == ' ' || (at() >= 9 && at() <= 13))
            ++pos;
        return at() != '<' && (unsigned char) at() < 0x80;
    }

    /** ASCII name characters only: the reader also takes non-ASCII letters, which this scan refuses. */
    static bool isNameChar (char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
               || c == ':' || c == '.';
    }

    size_t skipName()
    {
        const auto start = pos;
        while (isNameChar (at()))
            ++pos;
        return pos - start;
    }

    /** Skips one entity that the reader consumes exactly; false for any other '&'. */
    bool skipEntity()
    {
        ++pos; // '&'
        for (const char* named : { "amp;", "quot;", "apos;", "lt;", "gt;" })
            if (startsWith (named))
            {
                pos += std::strlen (named);
                return true;
            }

        if (at() != '#')
            return false; // the reader skips to any later ';', across quotes and tags
        ++pos;
        const bool hex = at() == 'x' || at() == 'X';
        if (hex)
            ++pos;
        size_t digits = 0;
        for (char c = at(); c != ';'; c = at())
        {
            const bool digit = (c >= '0' && c <= '9') || (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
            if (! digit || ++digits > (hex ? 8u : 12u))
                return false;
            ++pos;
        }
        ++pos;
        return digits > 0;
    }

    size_t pos = 0;

private:
    const char* xml;
    size_t length;
};

enum class Tag
{
    opens,
    closesItself,
    refused
};

/** Reads a start tag from its '<' as the reader does. A tag the reader gives up on opens nothing:
    the reader goes on with the text that follows as its parent's content. */
Tag readStartTag (Scanner& s)
{
    ++s.pos; // '<'
    if (s.skipName() == 0)
        return Tag::refused; // the reader allows a gap before the name; written states never have one

    for (;;)
    {
        if (! s.skipGap())
            return Tag::refused;
        const char c = s.at();
        if (c == '/' && s.at (1) == '>')
        {
            s.pos += 2;
            return Tag::closesItself;
        }
        if (c == '>')
        {
            ++s.pos;
            return Tag::opens;
        }
        if (s.skipName() == 0)
            return Tag::closesItself; // an illegal character ends the element

        if (! s.skipGap())
            return Tag::refused;
        if (s.at() != '=')
        {
            ++s.pos; // the reader consumes the character it expected to be '='
            return Tag::closesItself;
        }
        ++s.pos;
        if (! s.skipGap())
            return Tag::refused;
        const char quote = s.at();
        if (quote != '"' && quote != '\'')
            return Tag::closesItself;

        for (++s.pos; s.at() != quote; ++s.pos)
        {
            if (s.atEnd())
                return Tag::closesItself;
            if (s.at() == '&')
            {
                if (! s.skipEntity())
                    return Tag::refused;
                --s.pos; // the loop steps past the entity's last character
            }
        }
        ++s.pos;
    }
}
} // namespace

bool exceedsNestingDepth (const char* xml, size_t length, int maxDepth)
{
    Scanner s (xml, length);
    int depth = 0;

    while (! s.atEnd())
    {
        const char c = s.at();
        if (c == '&')
        {
            if (! s.skipEntity())
                return true;
            continue;
        }
        if (c != '<')
        {
            ++s.pos;
            continue;
        }

        if (s.startsWith ("<!--"))
            s.skipSection ("<!--", "-->");
        else if (s.startsWith ("<![CDATA["))
            s.skipSection ("<![CDATA[", "]]>");
        else if (s.startsWith ("<?"))
        {
            // Inside an element, a processing instruction followed by text sends the reader round
            // for ever: it skips the instruction as white space, then rolls back to read text.
            if (depth > 0)
                return true;
            s.skipSection ("<?", "?>");
        }
        else if (s.at (1) == '!')
            return true; // declarations: their entities can expand into elements
        else if (s.at (1) == '/')
        {
            if (depth > 0)
                --depth;
            s.skipPast (">");
        }
        else
        {
            const auto tag = readStartTag (s);
            if (tag == Tag::refused)
                return true;
            if (tag == Tag::opens && ++depth > maxDepth)
                return true;
        }
    }
    return false;
}
} // namespace orvane
