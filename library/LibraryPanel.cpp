#include "library/LibraryPanel.h"

namespace ui
{
LibraryPanel::LibraryPanel (OrvanePlayerProcessor& owner, juce::Image& panelBackground)
    : processor (owner), background (panelBackground)
{
    setVisible (false);
}

void LibraryPanel::showLibrary()
{
    setVisible (true);
    toFront (false);
}

void LibraryPanel::openDroppedImage (const juce::File&)
{
    showLibrary();
}
} // namespace ui
