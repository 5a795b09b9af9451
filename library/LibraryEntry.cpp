/*
 * Converts a saved disk reference to a tab-separated line and back, and compares references. A
 * line without a label takes the file name cut from its path.
 */
#include "library/LibraryEntry.h"

#include "platform/FileNames.h"

namespace orvane
{
namespace
{
constexpr auto lineBreaksAndTab = "\t\r\n";
}

bool LibraryEntry::operator== (const LibraryEntry& other) const
{
    return volume == other.volume && path.equalsIgnoreCase (other.path);
}

bool LibraryEntry::canBeStored() const
{
    return ! path.containsAnyOf (lineBreaksAndTab);
}

juce::String LibraryEntry::toLine() const
{
    // replaceCharacters pairs characters by position, so the three spaces must match
    // lineBreaksAndTab in number.
    return path + "\t" + juce::String (volume) + "\t" + label.replaceCharacters (lineBreaksAndTab, "   ");
}

LibraryEntry LibraryEntry::fromLine (const juce::String& line)
{
    juce::StringArray fields;
    fields.addTokens (line, "\t", "");

    LibraryEntry entry;
    entry.path = fields[0];
    // StringArray gives an empty string past its end, so a line without tabs reads as volume 0.
    entry.volume = fields[1].getIntValue(); // " 12abc" reads 12, no digits 0
    entry.label = fields.size() >= 3 ? fields[2] : fileNameOf (entry.path);
    return entry;
}

juce::String fileNameOf (const juce::String& path)
{
    return platform::shownName (path.fromLastOccurrenceOf (juce::File::getSeparatorString(), false, false));
}

} // namespace orvane
