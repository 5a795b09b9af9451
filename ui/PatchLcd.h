#pragma once

#include "ui/LcdScreen.h"

class OrvanePanel;

namespace ui
{
/** The list of the 16 patches, nine at a time, with the displayed patch marked. */
class PatchLcd : public LcdScreen
{
public:
    static constexpr int visibleRows = 9;

    explicit PatchLcd (OrvanePanel& owner);

    void render (LcdCanvas& canvas) override;

    /** Moves firstRow so that patch is on screen. */
    void scrollToShow (int patch);

    int firstRow = 0; // 0..7

private:
    OrvanePanel* const panel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatchLcd)
};
} // namespace ui
