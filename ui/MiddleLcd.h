#pragma once

#include "ui/LcdScreen.h"

class OrvanePanel;

namespace ui
{
/** The centre screen: the part table in Multi mode, the tone list in Single mode. */
class MiddleLcd : public LcdScreen
{
public:
    static constexpr int visibleRows = 8;

    explicit MiddleLcd (OrvanePanel& owner);

    void render (LcdCanvas& canvas) override;

    /** Moves firstRow so that tone (0 or more) is on screen. */
    void scrollToShow (int tone);

    int firstRow = 0; // first visible tone of the tone list
    int dragPart = -1; // part whose level bar is being dragged; -1 none

private:
    OrvanePanel* const panel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MiddleLcd)
};
} // namespace ui
