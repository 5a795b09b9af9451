#include "ui/MiddleLcd.h"

namespace ui
{
MiddleLcd::MiddleLcd (OrvanePanel& owner) : LcdScreen (144, 82, 2.0f), panel (&owner) {}

void MiddleLcd::render (LcdCanvas&) {}

void MiddleLcd::scrollToShow (int tone)
{
    if (tone < 0)
        return;
    if (tone < firstRow)
        firstRow = tone;
    else if (tone >= firstRow + visibleRows)
        firstRow = tone - (visibleRows - 1);
}
} // namespace ui
