#include "ui/UpdatePlate.h"

namespace ui
{
UpdatePlate::UpdatePlate() = default;
UpdatePlate::~UpdatePlate() = default;

void UpdatePlate::mouseUp (const juce::MouseEvent& event)
{
    if (! event.mouseWasDraggedSinceMouseDown() && onClick)
        onClick();
}
} // namespace ui
