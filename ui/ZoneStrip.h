#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class OrvanePanel;

namespace ui
{
class OrvaneKeyboard;

/** The colour of a tone's blocks: six colours cycling over the tone numbers. */
juce::Colour zoneColour (int tone);

/** The band above the keyboard showing which tone each key plays: a block per
    key (black keys above, white keys below), an outline for ROM tones. A click
    makes the clicked key's layer-A tone the displayed tone. The keyboard must
    be a sibling: key centres come from its key rectangles. */
class ZoneStrip : public juce::Component
{
public:
    ZoneStrip (OrvanePanel& owner, OrvaneKeyboard& keys);

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& event) override;

    /** The key of the keyboard's range, among the black or the white keys,
        whose centre is nearest to x (keyboard coordinates); the lower key on a
        tie, -1 when there is none. */
    int keyAt (float x, bool black) const;

private:
    float keyCentre (int key) const; // keyboard coordinates

    OrvanePanel* const panel;
    OrvaneKeyboard* const keyboard;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZoneStrip)
};
} // namespace ui
