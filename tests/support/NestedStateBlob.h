#pragma once

#include <juce_core/juce_core.h>

namespace orvane::test
{
/** A copy of a saved state blob with `levels` elements nested inside its root element, before
    its other children: the shape that once overflowed the XML parser's stack. */
juce::MemoryBlock withNestedElements (const juce::MemoryBlock& stateBlob, int levels);
} // namespace orvane::test
