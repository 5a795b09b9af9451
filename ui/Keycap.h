#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ui
{
/** The panel's push button: a dark keycap with its caption below and, when it
    has one, an LED above showing the toggle state. It never toggles itself:
    the owner's onClick changes the state and sets the toggle state from it.
    It never takes the keyboard focus, not even when clicked. */
class Keycap : public juce::Button
{
public:
    Keycap (const juce::String& caption, bool hasLed);
    ~Keycap() override;

protected:
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    const bool hasLed;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Keycap)
};
} // namespace ui
