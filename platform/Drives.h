#pragma once

#include <juce_core/juce_core.h>

namespace orvane::platform
{

/** The root folder of one drive and its volume label (empty when it has none). */
struct Drive
{
    juce::File root;
    juce::String label;
};

/** The drives whose roots are existing folders, in the order the system lists them
    (Windows: by drive letter; elsewhere the one root "/", without a label). */
juce::Array<Drive> listDrives();

} // namespace orvane::platform
