#include "ui/OrvaneKeyboard.h"

namespace ui
{
OrvaneKeyboard::OrvaneKeyboard (juce::MidiKeyboardState& keyboardState)
    : juce::MidiKeyboardComponent (keyboardState, juce::KeyboardComponentBase::horizontalKeyboard)
{
}

void OrvaneKeyboard::drawWhiteNote (int, juce::Graphics&, juce::Rectangle<float>, bool, bool, juce::Colour, juce::Colour)
{
}

void OrvaneKeyboard::drawBlackNote (int, juce::Graphics&, juce::Rectangle<float>, bool, bool, juce::Colour) {}
} // namespace ui
