#include "plugin/JsonLimits.h"

namespace orvane
{
bool fitsJsonParser (const juce::String& text, int maxNesting)
{
    constexpr int maxDigits = 18; // every int64 fits
    const auto isDigit = [] (juce::juce_wchar c) { return c >= '0' && c <= '9'; };
    int depth = 0, digits = 0;
    juce::juce_wchar quote = 0; // the quote of the string being read: the parser takes ' as well as "
    bool afterMinus = false;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (afterMinus && ! isDigit (c))
            return false; // the parser takes whatever follows a minus for a digit, even the end
        if (digits > 0 && (c == '.' || c == 'e' || c == 'E'))
            return false; // its double reader overflows too
        afterMinus = quote == 0 && c == '-';
        digits = quote == 0 && isDigit (c) ? digits + 1 : 0;
        if (digits > maxDigits)
            return false;

        if (quote != 0)
        {
            if (c == '\\' && ! p.isEmpty())
                p.getAndAdvance();
            else if (c == quote)
                quote = 0;
        }
        else if (c == '"' || c == '\'')
            quote = c;
        else if ((c == '[' || c == '{') && ++depth > maxNesting)
            return false;
        else if (c == ']' || c == '}')
            --depth;
    }
    return ! afterMinus;
}
} // namespace orvane
