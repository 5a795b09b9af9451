#pragma once

#include "ui/LcdScreen.h"

class OrvanePanel;

namespace ui
{
/** The large screen at the top left: memory name, play state, patch or tone
    details and the summary line. Reads the memory, its name and the status from
    the panel's snapshot, and from the panel whether a failed load still covers
    the details. */
class MainLcd : public LcdScreen
{
public:
    explicit MainLcd (OrvanePanel& owner);

    void render (LcdCanvas& canvas) override;

private:
    OrvanePanel* const panel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainLcd)
};
} // namespace ui
