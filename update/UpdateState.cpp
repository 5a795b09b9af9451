#include "update/UpdateState.h"

#include "plugin/NestingDepth.h"
#include "plugin/Utf8Text.h"

#include <string_view>

namespace orvane::updatestate
{
namespace
{
constexpr int maxDepth = 4;          // the file is one element
constexpr int maxCheckedDigits = 18; // every such number fits an int64 with room for the due arithmetic

/** Whether the text is laid out as the file is written: an XML declaration at most, then
    elements without comments, other declarations or processing instructions, and no NUL.
    JUCE's reader can loop for ever on a processing instruction inside an element or on a NUL. */
bool isPlainLayout (std::string_view text)
{
    if (text.substr (0, 5) == "<?xml")
    {
        const auto end = text.find ("?>");
        text = end == std::string_view::npos ? std::string_view() : text.substr (end + 2);
    }
    return text.find ("<?") == std::string_view::npos && text.find ("<!") == std::string_view::npos
           && text.find ('\0') == std::string_view::npos;
}
} // namespace

std::unique_ptr<juce::XmlElement> parse (const juce::MemoryBlock& bytes)
{
    const auto* text = static_cast<const char*> (bytes.getData());
    const auto length = bytes.getSize();
    if (length == 0 || (juce::int64) length > maxFileBytes || ! isPlainLayout ({ text, length })
        || ! isWellFormedUtf8 (text, length) || exceedsNestingDepth (text, length, maxDepth))
        return {};
    return juce::parseXML (juce::String::fromUTF8 (text, (int) length));
}

juce::int64 checkedTime (const juce::XmlElement* state)
{
    const auto text = state != nullptr ? state->getStringAttribute ("checked") : juce::String();
    const bool plain = text.isNotEmpty() && text.length() <= maxCheckedDigits && text.containsOnly ("0123456789");
    return plain ? text.getLargeIntValue() : 0;
}
} // namespace orvane::updatestate
