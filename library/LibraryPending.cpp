#include "library/LibraryPanel.h"

// Library behaviour still to come; each piece moves out of here as it is built.

namespace ui
{
juce::String LibraryPanel::diskRowText (int) const
{
    return {};
}
juce::String LibraryPanel::memoryRowText (int) const
{
    return {};
}
void LibraryPanel::drawDiskHeader (LcdCanvas&) {}
void LibraryPanel::drawMemoryHeader (LcdCanvas&) {}
void LibraryPanel::setShowTones (bool) {}
void LibraryPanel::updateAudition() {}

void LibraryPanel::loadDisk (bool) {}
void LibraryPanel::performLoadDisk (bool) {}
void LibraryPanel::loadPatch() {}
void LibraryPanel::loadTone (int) {}
void LibraryPanel::deleteSelected (bool) {}
void LibraryPanel::clearMemory() {}
void LibraryPanel::editMemo() {}
void LibraryPanel::showSaveDiskNotice() {}
void LibraryPanel::confirm (const juce::String&, const juce::String&, std::function<void()>) {}
orvane::memory::Operation LibraryPanel::loadBlockEdit (const std::vector<uint8_t>&)
{
    return {};
}
orvane::memory::Operation LibraryPanel::loadPatchEdit (const std::vector<uint8_t>&, int, int)
{
    return {};
}
orvane::memory::Operation LibraryPanel::loadToneEdit (const std::vector<uint8_t>&, int, int, int)
{
    return {};
}
orvane::memory::Operation LibraryPanel::deleteEdit (bool, int)
{
    return {};
}
orvane::memory::Operation LibraryPanel::setMemoEdit (const juce::String&)
{
    return {};
}
} // namespace ui
