/*
 * Carries name bytes that are not UTF-8 through text. keptName copies each sequence
 * utf8CharacterLength accepts and turns any other byte into a code point of its own; keptByte gets
 * the byte back, and shownName uses it to put U+FFFD in its place. This stays unambiguous because
 * surrogates are refused as input: a name that already holds the encoded form of a kept byte has
 * those bytes kept one by one.
 */
#include "platform/FileNames.h"

#include <cstring>

namespace orvane::platform
{
namespace
{
constexpr juce::juce_wchar keptByteBase = 0xDC00; // + the byte, 0x80 to 0xFF

/** The length of the UTF-8 character at bytes (at most size bytes), or 0 when it is none:
    cut, overlong, a surrogate or beyond U+10FFFF. */
size_t utf8CharacterLength (const uint8_t* bytes, size_t size)
{
    // Reads a byte before looking at size, so size must be at least 1; the loop in keptName sees
    // to that.
    const auto first = bytes[0];
    const size_t length = first < 0x80 ? 1 : first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 0;
    if (length <= 1 || length > size)
        return length > size ? 0 : length;

    // The mask strips the length bits: E2 82 AC starts with 2, then becomes 0x82, then 0x20AC.
    uint32_t c = first & (0x7Fu >> length);
    for (size_t i = 1; i < length; ++i)
    {
        if ((bytes[i] & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (bytes[i] & 0x3Fu);
    }

    // The lowest code point that needs each length: C0 AF decodes to 0x2F, below 0x80, and is
    // refused as overlong.
    constexpr uint32_t lowest[] = { 0, 0, 0x80, 0x800, 0x10000 };
    return c < lowest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) ? 0 : length;
}
} // namespace

int keptByte (juce::juce_wchar c)
{
    return c >= keptByteBase + 0x80 && c <= keptByteBase + 0xFF ? (int) (c - keptByteBase) : -1;
}

bool holdsKeptBytes (const juce::String& text)
{
    // U+DC80 to U+DCFF in UTF-8: 0xED, then 0xB2 or 0xB3.
    for (const auto* t = text.toRawUTF8(); (t = std::strchr (t, '\xED')) != nullptr; ++t)
        if (t[1] == '\xB2' || t[1] == '\xB3')
            return true;
    return false;
}

juce::String keptName (const char* text, size_t size)
{
    const auto* bytes = reinterpret_cast<const uint8_t*> (text);
    std::string kept;
    kept.reserve (size);
    for (size_t i = 0; i < size;)
    {
        if (const auto length = utf8CharacterLength (bytes + i, size - i); length > 0)
        {
            kept.append (text + i, length);
            i += length;
            continue;
        }
        // Byte 0xE9 becomes U+DCE9, written ED B3 A9. Just one byte is used up, so a character
        // starting at the next byte is still recognised.
        const auto c = keptByteBase + bytes[i++];
        kept += (char) (0xE0 | (c >> 12));
        kept += (char) (0x80 | ((c >> 6) & 0x3F));
        kept += (char) (0x80 | (c & 0x3F));
    }
    return juce::String::fromUTF8 (kept.data(), (int) kept.size());
}

juce::String shownName (const juce::String& kept)
{
    if (! holdsKeptBytes (kept))
        return kept;

    juce::String shown;
    for (auto t = kept.getCharPointer(); ! t.isEmpty();)
    {
        const auto c = t.getAndAdvance();
        shown += juce::String::charToString (keptByte (c) >= 0 ? juce::juce_wchar (0xFFFD) : c);
    }
    return shown;
}

} // namespace orvane::platform
