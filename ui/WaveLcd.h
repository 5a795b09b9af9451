#pragma once

#include "ui/LcdScreen.h"

#include <vector>

class OrvanePanel;

namespace ui
{
/** The displayed tone's wave between its start and end point, with its loop
    and the play positions of the voices sounding it. Keys, the wheel and
    clicks step to the previous or next tone. */
class WaveLcd : public LcdScreen
{
public:
    explicit WaveLcd (OrvanePanel& owner);

    void render (LcdCanvas& canvas) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void mouseDown (const juce::MouseEvent& event) override;

    /** Sorts positions; refreshes only when they differ from playPositions. */
    void setPlayPositions (std::vector<int> positions);

    std::vector<int> playPositions; // samples from the tone's wave start, ascending

private:
    OrvanePanel* const panel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveLcd)
};
} // namespace ui
