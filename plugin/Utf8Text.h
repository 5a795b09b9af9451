#pragma once

#include <cstddef>
#include <string>

namespace orvane
{
/** The number of bytes at the start of bytes[0, length) (length > 0) that make one character.
    wellFormed tells whether they do: then the count is the character's length; otherwise it
    is the bytes that began a character before it went wrong (at least one). JUCE's own check
    lets overlong forms through, and its strings then copy such text into buffers sized for
    the shorter form. */
inline size_t utf8CharacterLength (const unsigned char* bytes, size_t length, bool& wellFormed)
{
    const auto lead = bytes[0];
    size_t extra = 0;
    unsigned char low = 0x80, high = 0xBF; // the range of the byte after the lead
    wellFormed = false;
    if (lead < 0x80)
        extra = 0;
    else if (lead >= 0xC2 && lead <= 0xDF)
        extra = 1;
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
        extra = 2;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    }
    else if (lead >= 0xF0 && lead <= 0xF4)
    {
        extra = 3;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    }
    else
        return 1;

    for (size_t k = 1; k <= extra; ++k)
    {
        if (k >= length || bytes[k] < (k == 1 ? low : 0x80) || bytes[k] > (k == 1 ? high : 0xBF))
            return k;
    }
    wellFormed = true;
    return extra + 1;
}

/** True when the bytes are well-formed UTF-8: no overlong form, no surrogate, nothing past
    U+10FFFF, no cut character. */
inline bool isWellFormedUtf8 (const char* text, size_t length)
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (text);
    bool wellFormed = true;
    for (size_t i = 0; i < length && wellFormed;)
        i += utf8CharacterLength (bytes + i, length - i, wellFormed);
    return wellFormed;
}

/** Appends the bytes as well-formed UTF-8, each piece that is not (as utf8CharacterLength
    cuts it) replaced by U+FFFD: text another program wrote, a Latin-1 letter in it, keeps
    everything else. */
inline void appendWellFormedUtf8 (std::string& out, const char* text, size_t length)
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (text);
    size_t start = 0; // of the well-formed run not yet appended
    for (size_t i = 0; i < length;)
    {
        bool wellFormed = true;
        const auto n = utf8CharacterLength (bytes + i, length - i, wellFormed);
        if (! wellFormed)
        {
            out.append (text + start, i - start).append ("\xEF\xBF\xBD");
            start = i + n;
        }
        i += n;
    }
    out.append (text + start, length - start);
}
} // namespace orvane
