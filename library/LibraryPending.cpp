#include "library/LibraryPanel.h"

// Library behaviour still to come; each piece moves out of here as it is built.

namespace ui
{
void LibraryPanel::changeListenerCallback (juce::ChangeBroadcaster*) {}
void LibraryPanel::timerCallback() {}

void LibraryPanel::toggleFavourite() {}
juce::String LibraryPanel::withFavouriteMark (const juce::String& label, const juce::String&, int)
{
    return label;
}

void LibraryPanel::rebuildBrowser() {}
void LibraryPanel::drawBrowserHeader (LcdCanvas&) {}
void LibraryPanel::enterFolder (const juce::File&) {}
void LibraryPanel::goUp() {}
void LibraryPanel::goHome() {}
void LibraryPanel::chooseFolder() {}
void LibraryPanel::openImage (const juce::File&) {}
void LibraryPanel::browserRowSelected (int) {}
void LibraryPanel::browserRowActivated (int) {}
bool LibraryPanel::getSelectedEntry (orvane::LibraryEntry&) const
{
    return false;
}
void LibraryPanel::openEntry (const orvane::LibraryEntry&) {}
void LibraryPanel::showDisk (const orvane::DiskImage&, int, const juce::String&) {}

void LibraryPanel::startSearch() {}
} // namespace ui
