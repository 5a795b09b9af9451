#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class OrvanePanel;

namespace ui
{
class OrvaneKeyboard;

/** The band above the keyboard showing which tone each key plays. */
class ZoneStrip : public juce::Component
{
public:
    ZoneStrip (OrvanePanel& owner, OrvaneKeyboard& keys);

private:
    OrvanePanel* const panel;
    OrvaneKeyboard* const keyboard;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZoneStrip)
};
} // namespace ui
