#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class OrvanePlayerProcessor;

namespace ui
{
/** The disk library overlay over the panel's upper part. Starts hidden. */
class LibraryPanel : public juce::Component
{
public:
    LibraryPanel (OrvanePlayerProcessor& processor, juce::Image& background);

    void showLibrary();

    /** Shows the sound areas of a hard-disk, ZIP or CD-ROM image. */
    void openDroppedImage (const juce::File& file);

private:
    OrvanePlayerProcessor& processor;
    juce::Image& background; // the panel's texture, owned by the panel

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LibraryPanel)
};
} // namespace ui
