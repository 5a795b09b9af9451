#include "library/LibraryEntry.h"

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
    return path + "\t" + juce::String (volume) + "\t" + label.replaceCharacters (lineBreaksAndTab, "   ");
}

LibraryEntry LibraryEntry::fromLine (const juce::String& line)
{
    juce::StringArray fields;
    fields.addTokens (line, "\t", "");

    LibraryEntry entry;
    entry.path = fields[0];
    entry.volume = fields[1].getIntValue(); // " 12abc" reads 12, no digits 0
    // Without a label, the file name: the stored path is text, split by this system's separator.
    entry.label = fields.size() >= 3 ? fields[2]
                                     : entry.path.fromLastOccurrenceOf (juce::File::getSeparatorString(), false, false);
    return entry;
}

} // namespace orvane
