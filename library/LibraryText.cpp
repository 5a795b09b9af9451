// ui::LibraryPanel's text helpers for the rows and headers of its lists.
#include "library/LibraryPanel.h"

#include "diskimage/DiskImage.h"
#include "platform/FileNames.h"
#include "ui/LcdText.h"

namespace ui
{
// The extension decides first and size only for the rest, so a small .iso is still "CD"; an empty
// result means an image of at most smallImageMaxBytes.
juce::String LibraryPanel::imageTag (const juce::File& file)
{
    if (file.hasFileExtension ("iso;nrg;bin"))
        return "CD";

    if (file.hasFileExtension ("hfe"))
        return "HFE";

    return orvane::platform::nativeFile (file).getSize() <= orvane::DiskImage::smallImageMaxBytes ? juce::String()
                                                                                                  : "HD";
}

juce::String LibraryPanel::squeezeSpaces (const juce::String& text)
{
    auto words = juce::StringArray::fromTokens (text, " ", "");
    // Two spaces in a row leave an empty token ("A  B" gives "A", "", "B"), which joining would
    // turn back into two spaces.
    words.removeEmptyStrings (false);
    return words.joinIntoString (" ");
}

juce::String LibraryPanel::formatSeconds (double seconds)
{
    // One block, 12288 / 30000 = 0.4096 s, shows as "0.4S".
    return juce::String (seconds, 1) + "S";
}

juce::String LibraryPanel::twoDigits (int n)
{
    // Without the ui:: this would call itself forever.
    return ui::twoDigits (n);
}

juce::String LibraryPanel::fitText (const juce::String& text, int n)
{
    // Padding never shortens, so the cut keeps long text from pushing later columns along.
    return firstChars (text, n).paddedRight (' ', n);
}

void LibraryPanel::drawInvertedLine (LcdCanvas& canvas, int y, int width, const juce::String& text)
{
    canvas.drawBadge (0, y, width, text);
}
} // namespace ui
