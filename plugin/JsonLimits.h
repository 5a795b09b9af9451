#pragma once

#include <juce_core/juce_core.h>

namespace orvane
{
/** False for JSON text that JUCE 7.0.5's parser cannot take safely: nested deeper than
    maxNesting, a number of more than 18 digits, a number with a fraction or exponent, or a
    minus not followed by a digit. The parser recurses per bracket (deep text overflows the
    stack), gathers digits in integers that overflow, and reads whatever follows a minus as a
    digit. */
bool fitsJsonParser (const juce::String& text, int maxNesting);
} // namespace orvane
