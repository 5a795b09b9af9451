#include "library/SearchText.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace orvane
{
namespace
{
#include "library/SearchTextTable.inc"

// Hangul syllables decompose and compose by rule, not by table.
constexpr char32_t syllableFirst = 0xAC00;
constexpr char32_t leadFirst = 0x1100;
constexpr char32_t vowelFirst = 0x1161;
constexpr char32_t trailBefore = 0x11A7; // trail k is trailBefore + k, k from 1
constexpr char32_t leadCount = 19;
constexpr char32_t vowelCount = 21;
constexpr char32_t trailCount = 28; // with "no trail"
constexpr char32_t syllableCount = leadCount * vowelCount * trailCount;

constexpr char32_t firstMark = 0x300; // nothing below has a combining class or joins the character before
// The one mark that folds to a letter: folded after the marks are put in order, as it would
// be if the text were decomposed before it is folded.
constexpr juce::juce_wchar ypogegrammeni = 0x345;
constexpr juce::juce_wchar iota = 0x3B9;

using Text = std::vector<juce::juce_wchar>;

bool isSyllable (char32_t c)
{
    return c >= syllableFirst && c < syllableFirst + syllableCount;
}

/** Appends the character case-folded and fully decomposed. */
void appendFolded (char32_t c, Text& out)
{
    if (isSyllable (c))
    {
        const auto s = c - syllableFirst;
        out.push_back ((juce::juce_wchar) (leadFirst + s / (vowelCount * trailCount)));
        out.push_back ((juce::juce_wchar) (vowelFirst + s % (vowelCount * trailCount) / trailCount));
        if (s % trailCount != 0)
            out.push_back ((juce::juce_wchar) (trailBefore + s % trailCount));
        return;
    }
    const auto* f = std::lower_bound (std::begin (foldings), std::end (foldings), c,
                                      [] (const Folding& folding, char32_t key) { return folding.from < key; });
    if (f == std::end (foldings) || f->from != c)
        out.push_back ((juce::juce_wchar) c);
    else
        out.insert (out.end(), foldedTexts + f->at, foldedTexts + f->at + f->length);
}

int combiningClass (char32_t c)
{
    if (c < firstMark)
        return 0;
    const auto* run = std::lower_bound (std::begin (combiningClasses), std::end (combiningClasses), c,
                                        [] (const CombiningRun& r, char32_t key) { return r.last < key; });
    return run != std::end (combiningClasses) && run->first <= c ? run->combiningClass : 0;
}

/** The one character the pair composes to, or 0. */
char32_t composite (char32_t first, char32_t second)
{
    if (first >= leadFirst && first < leadFirst + leadCount && second >= vowelFirst && second < vowelFirst + vowelCount)
        return syllableFirst + ((first - leadFirst) * vowelCount + second - vowelFirst) * trailCount;
    if (isSyllable (first) && (first - syllableFirst) % trailCount == 0 && second > trailBefore
        && second < trailBefore + trailCount)
        return first + second - trailBefore;

    const auto* c = std::lower_bound (std::begin (compositions), std::end (compositions), std::pair (first, second),
                                      [] (const Composition& entry, std::pair<char32_t, char32_t> key)
                                      { return std::pair (entry.first, entry.second) < key; });
    return c != std::end (compositions) && c->first == first && c->second == second ? c->composite : 0;
}

/** Marks that follow one another in order of their combining class, the order decomposed text
    is compared in. */
void orderMarks (Text& text)
{
    const auto byClass = [] (juce::juce_wchar a, juce::juce_wchar b)
    { return combiningClass ((char32_t) a) < combiningClass ((char32_t) b); };
    for (auto mark = text.begin(); mark != text.end();)
    {
        if (combiningClass ((char32_t) *mark) == 0)
        {
            ++mark;
            continue;
        }
        auto end = mark;
        while (end != text.end() && combiningClass ((char32_t) *end) != 0)
            ++end;
        std::stable_sort (mark, end, byClass);
        mark = end;
    }
}

/** Canonical composition of decomposed, ordered text, in place. */
void compose (Text& text)
{
    if (text.empty())
        return;
    size_t starter = 0;
    int lastClass = combiningClass ((char32_t) text[0]) == 0 ? 0 : 256; // 256: text starts with a mark
    size_t kept = 1;
    for (size_t i = 1; i < text.size(); ++i)
    {
        const auto c = (char32_t) text[i];
        const auto cClass = combiningClass (c);
        const auto joined = c < firstMark ? 0 : composite ((char32_t) text[starter], c);
        // A mark joins the starter unless a character of its class or a starter stands between.
        if (joined != 0 && (lastClass < cClass || lastClass == 0))
        {
            text[starter] = (juce::juce_wchar) joined;
            continue;
        }
        if (cClass == 0)
            starter = kept;
        lastClass = cClass;
        text[kept++] = (juce::juce_wchar) c;
    }
    text.resize (kept);
}

bool isUpper (char c)
{
    return c >= 'A' && c <= 'Z';
}

char toLower (char c)
{
    return isUpper (c) ? (char) (c + ('a' - 'A')) : c;
}
} // namespace

juce::String searchForm (const juce::String& text)
{
    // Names read from disks are ASCII: only their letters change, and only when upper case.
    const auto* utf8 = text.toRawUTF8();
    const auto* end = utf8 + std::strlen (utf8);
    if (std::all_of (utf8, end, [] (char c) { return (unsigned char) c < 0x80; }))
    {
        if (std::none_of (utf8, end, isUpper))
            return text;
        std::string lower (utf8, end);
        std::transform (lower.begin(), lower.end(), lower.begin(), toLower);
        return juce::String (lower);
    }

    Text folded;
    folded.reserve ((size_t) text.length() + 1);
    for (auto c = text.getCharPointer(); ! c.isEmpty();)
    {
        const auto character = (char32_t) c.getAndAdvance();
        if (character < 0x80)
            folded.push_back (toLower ((char) character));
        else
            appendFolded (character, folded);
    }
    orderMarks (folded);
    std::replace (folded.begin(), folded.end(), ypogegrammeni, iota);
    compose (folded);
    folded.push_back (0);
    return juce::String (juce::CharPointer_UTF32 (folded.data()));
}

void appendSearchForm (std::string& out, const char* utf8)
{
    const auto length = std::strlen (utf8);
    if (std::all_of (utf8, utf8 + length, [] (char c) { return (unsigned char) c < 0x80; }))
    {
        const auto at = out.size();
        out.append (utf8, length + 1); // with its NUL
        std::transform (out.begin() + (std::ptrdiff_t) at, out.end(), out.begin() + (std::ptrdiff_t) at, toLower);
        return;
    }
    out += searchForm (juce::String::fromUTF8 (utf8, (int) length)).toRawUTF8();
    out += '\0';
}

} // namespace orvane
