#pragma once

#include "memory/SoundMemory.h"
#include "ui/LcdScreen.h"

class OrvanePanel;

namespace ui
{
/** The list of the 16 patches, nine at a time, with the displayed patch marked.
    Keys, wheel and clicks choose and scroll; a choice goes through the panel. */
class PatchLcd : public LcdScreen
{
public:
    static constexpr int visibleRows = 9;

    explicit PatchLcd (OrvanePanel& owner);

    void render (LcdCanvas& canvas) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void mouseDown (const juce::MouseEvent& event) override;

    /** Moves firstRow so that patch is on screen. */
    void scrollToShow (int patch);

    int firstRow = 0; // 0..7

private:
    OrvanePanel* const panel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatchLcd)
};

/** "ROM" for a patch whose layer A reaches ROM tones only, "R" for one that
    mixes them with present RAM tones, else empty. */
juce::String romMarker (const orvane::memory::SoundMemory& memory, const orvane::memory::Patch& patch);
} // namespace ui
