#include "library/LibraryPanel.h"

// Library behaviour still to come; each piece moves out of here as it is built.

namespace ui
{
void LibraryPanel::changeListenerCallback (juce::ChangeBroadcaster*) {}
void LibraryPanel::timerCallback() {}

void LibraryPanel::startSearch() {}
} // namespace ui
