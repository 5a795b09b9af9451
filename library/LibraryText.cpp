// ui::LibraryPanel's text helpers for the rows and headers of its lists.
#include "library/LibraryPanel.h"

#include "ui/LcdText.h"

namespace ui
{
namespace
{
// The largest raw floppy image (an HFE carries its own tag); anything bigger
// is a hard-disk or ZIP volume.
constexpr juce::int64 largestFloppyBytes = 0x2D0000;
} // namespace

juce::String LibraryPanel::imageTag (const juce::File& file)
{
    if (file.hasFileExtension ("iso;nrg;bin"))
        return "CD";

    if (file.hasFileExtension ("hfe"))
        return "HFE";

    return file.getSize() <= largestFloppyBytes ? juce::String() : "HD";
}

juce::String LibraryPanel::squeezeSpaces (const juce::String& text)
{
    auto words = juce::StringArray::fromTokens (text, " ", "");
    words.removeEmptyStrings (false);
    return words.joinIntoString (" ");
}

juce::String LibraryPanel::formatSeconds (double seconds)
{
    return juce::String (seconds, 1) + "S";
}

juce::String LibraryPanel::twoDigits (int n)
{
    return juce::String (n).paddedLeft ('0', 2);
}

juce::String LibraryPanel::fitText (const juce::String& text, int n)
{
    return firstChars (text, n).paddedRight (' ', n);
}

void LibraryPanel::drawInvertedLine (LcdCanvas& canvas, int y, int width, const juce::String& text)
{
    canvas.fillRect (0, y - 1, width, 9, true);
    canvas.drawText (1, y, text, false, 1);
}
} // namespace ui
