#include "ui/WaveLcd.h"

#include <algorithm>

namespace ui
{
WaveLcd::WaveLcd (OrvanePanel& owner) : LcdScreen (115, 82, 2.0f), panel (&owner) {}

void WaveLcd::render (LcdCanvas&) {}

void WaveLcd::setPlayPositions (std::vector<int> positions)
{
    std::sort (positions.begin(), positions.end());
    if (positions == playPositions)
        return;
    playPositions = std::move (positions);
    refresh();
}
} // namespace ui
