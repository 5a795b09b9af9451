#include "ui/PatchLcd.h"

namespace ui
{
PatchLcd::PatchLcd (OrvanePanel& owner) : LcdScreen (128, 82, 2.0f), panel (&owner) {}

void PatchLcd::render (LcdCanvas&) {}

void PatchLcd::scrollToShow (int patch)
{
    auto top = std::min (patch, firstRow);
    if (patch >= top + visibleRows)
        top = patch - (visibleRows - 1);
    firstRow = juce::jlimit (0, 16 - visibleRows, top);
}
} // namespace ui
