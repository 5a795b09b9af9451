/*
 * Gives JUCE's MIDI keyboard its own look by overriding the two key-drawing methods; notes and
 * mouse handling stay with the base class.
 */
#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

namespace ui
{
/** The on-screen keyboard, playing through the processor's keyboard state. */
class OrvaneKeyboard : public juce::MidiKeyboardComponent
{
public:
    // The base class keeps a reference to the state, so the state must outlive this component.
    explicit OrvaneKeyboard (juce::MidiKeyboardState& keyboardState);

    void drawWhiteNote (int note, juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool isOver,
                        juce::Colour lineColour, juce::Colour textColour) override;
    void drawBlackNote (int note, juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool isOver,
                        juce::Colour noteFillColour) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvaneKeyboard)
};
} // namespace ui
