#pragma once

#include "ui/LcdScreen.h"

#include <vector>

class OrvanePanel;

namespace ui
{
/** The displayed tone's wave with its loop and the play positions of the
    voices sounding it. */
class WaveLcd : public LcdScreen
{
public:
    explicit WaveLcd (OrvanePanel& owner);

    void render (LcdCanvas& canvas) override;

    /** Sorts positions; refreshes only when they differ from playPositions. */
    void setPlayPositions (std::vector<int> positions);

    std::vector<int> playPositions; // samples from the tone's start, ascending

private:
    OrvanePanel* const panel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveLcd)
};
} // namespace ui
