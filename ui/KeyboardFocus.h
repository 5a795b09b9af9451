#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ui
{
/** Escape with no Shift, Ctrl or Alt: what closes an overlay. */
inline bool isPlainEscape (const juce::KeyPress& key)
{
    const auto modifiers = key.getModifiers();
    return key.getKeyCode() == juce::KeyPress::escapeKey && ! modifiers.isShiftDown() && ! modifiers.isCtrlDown()
           && ! modifiers.isAltDown();
}

/** Gives the keyboard focus back to a component that had it, when it is still on screen:
    a closed dialog or overlay leaves it nowhere. */
inline void giveFocusBack (juce::Component* component)
{
    if (component != nullptr && component->isShowing())
        component->grabKeyboardFocus();
}
} // namespace ui
