#pragma once

#include "ui/LcdScreen.h"

namespace ui
{
/** The library's two-line message screen (the library builds it at 440 x 20
    dots, pitch 2). Message thread only. */
class StatusLcd : public LcdScreen
{
public:
    using LcdScreen::LcdScreen;

    /** Re-renders only when a line changed. */
    void setLines (const juce::String& newLine1, const juce::String& newLine2);

    void render (LcdCanvas& canvas) override;

private:
    juce::String line1, line2;
};
} // namespace ui
