#include "library/SettingsFile.h"

#include "plugin/NestingDepth.h"
#include "plugin/Utf8Text.h"

#include <unordered_map>

namespace orvane::settingsfile
{
namespace
{
const juce::Identifier rootTag ("PROPERTIES");
const juce::Identifier valueTag ("VALUE");
const juce::Identifier nameAttribute ("name");
const juce::Identifier valueAttribute ("val");

/** The XML text form starts with a tag; the binary forms start with a magic number. */
bool startsWithTag (const char* text, size_t size)
{
    for (size_t i = 0; i < size; ++i)
        if (! juce::CharacterFunctions::isWhitespace (text[i]))
            return text[i] == '<';
    return false;
}

} // namespace

std::optional<SettingsValues> read (const void* data, size_t size)
{
    const auto* text = static_cast<const char*> (data);
    if (size > (size_t) maxBytes || ! startsWithTag (text, size) || ! isWellFormedUtf8 (text, size)
        || exceedsNestingDepth (text, size, maxNesting))
        return std::nullopt;

    const auto xml = juce::parseXMLIfTagMatches (juce::String::fromUTF8 (text, (int) size), rootTag.toString());
    if (xml == nullptr)
        return std::nullopt;

    // Linear in the number of keys: the framework's own reload looks each key up in all the others.
    SettingsValues values;
    std::unordered_map<juce::String, size_t> placeOf;
    for (const auto* e : xml->getChildWithTagNameIterator (valueTag))
    {
        // A value stored as an element is not one of ours (none of our values is XML), and the
        // framework's single-line writer that would give its text can pass a null string to strlen.
        const auto name = e->getStringAttribute (nameAttribute);
        if (name.isEmpty() || e->getFirstChildElement() != nullptr)
            continue;

        const auto value = e->getStringAttribute (valueAttribute);
        if (const auto [place, added] = placeOf.emplace (name, values.size()); added)
            values.emplace_back (name, value);
        else
            values[place->second].second = value;
    }

    keepNewestPositions (values);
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
    return xml.toString();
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
