#include "library/StatusLcd.h"

namespace ui
{
namespace
{
constexpr int maxCharacters = 72; // what fits in 440 columns after the 2-dot margin
} // namespace

void StatusLcd::setLines (const juce::String& newLine1, const juce::String& newLine2)
{
    if (newLine1 == line1 && newLine2 == line2)
        return;

    line1 = newLine1;
    line2 = newLine2;
    refresh();
}

void StatusLcd::render (LcdCanvas& canvas)
{
    canvas.drawText (2, 2, line1.substring (0, maxCharacters), true, 1);
    canvas.drawText (2, 11, line2.substring (0, maxCharacters), true, 1);
}
} // namespace ui
