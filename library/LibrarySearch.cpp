#include "library/LibraryPanel.h"

namespace ui
{
namespace
{
constexpr int hitNameCharacters = 12;

juce::String hitPrefix (orvane::DiskIndex::HitKind kind)
{
    switch (kind)
    {
        case orvane::DiskIndex::HitKind::patch:
            return "P ";
        case orvane::DiskIndex::HitKind::tone:
            return "T ";
        case orvane::DiskIndex::HitKind::volume:
            break;
    }
    return "D ";
}
} // namespace

void LibraryPanel::startSearch()
{
    searchText = searchBox.getText().trim();

    if (searchText.isNotEmpty())
    {
        // A running scan keeps its root: the hits are filtered by the current folder anyway.
        if (! diskIndex->isScanning())
            diskIndex->startScan (juce::File (currentFolder));
        mode = Mode::search;
    }
    else
    {
        mode = openedImage ? Mode::areas : Mode::folder;
    }

    rebuildBrowser();
}

void LibraryPanel::addSearchRows()
{
    // A bare prefix took in the disks of sibling folders whose names extend this one's.
    const auto root = currentFolder.isEmpty() ? juce::String() : juce::File::addTrailingSeparator (currentFolder);
    const auto hits = diskIndex->search (searchText, root);

    // Seen by the timer too: a scan shorter than a tick still ends with a rebuild.
    indexWasScanning = diskIndex->isScanning();
    if (hits.empty())
    {
        BrowserRow row;
        row.type = RowType::message;
        row.text = indexWasScanning ? "INDEXING DISKS..." : "NO MATCHES";
        rows.push_back (row);
    }

    for (const auto& hit : hits)
    {
        BrowserRow row;
        row.type = RowType::searchHit;
        row.path = hit.path;
        row.index = hit.volume;
        row.text = hitPrefix (hit.kind) + fitText (squeezeSpaces (hit.name), hitNameCharacters) + " "
                   + squeezeSpaces (hit.label);
        row.kind = hit.kind;
        row.slot = hit.slot;
        row.name = hit.label;
        rows.push_back (row);
    }
}

void LibraryPanel::showIndexChange()
{
    const auto selected = browserList.selectedRow;
    rebuildBrowser();
    browserList.setSelectedRow (juce::jmin (selected, (int) rows.size() - 1), false);
    updateButtons();
}

void LibraryPanel::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (mode == Mode::search)
        showIndexChange();
}

void LibraryPanel::timerCallback()
{
    if (searchCountdown > 0 && --searchCountdown == 0)
        startSearch();

    const bool scanning = diskIndex->isScanning();
    const bool scanEnded = indexWasScanning && ! scanning;
    indexWasScanning = scanning;
    if (mode != Mode::search)
        return;

    // Line 1 only for now: the next updateButtons or setStatus puts statusMessage back.
    if (scanning)
        statusLcd.setLines ("INDEXING DISKS: " + juce::String (diskIndex->getFilesDone()) + " FILES...", getHint());
    // A scan that sends no change message (one whose root vanished) left "INDEXING DISKS..." for good.
    else if (scanEnded)
        showIndexChange();
}
} // namespace ui
