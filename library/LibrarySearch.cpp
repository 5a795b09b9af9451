// ui::LibraryPanel's search: querying the disk index, listing its hits and following its changes.
#include "library/LibraryPanel.h"

namespace ui
{
namespace
{
constexpr int hitNameCharacters = 12;
const juce::String readingIndexText ("READING THE DISK INDEX...");
const juce::String indexNotSavedText ("DISK INDEX NOT SAVED: IS THE DISK FULL OR READ-ONLY?");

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
        // A scan covering this folder is left alone; one of another folder, perhaps a whole
        // drive, gives way to this one's, which the hits here need.
        const juce::File folder (currentFolder);
        const auto scanRoot = diskIndex->getScanRoot();
        if (! diskIndex->isScanning() || ! (folder == scanRoot || folder.isAChildOf (scanRoot)))
            diskIndex->startScan (folder);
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

    // Seen by the timer too: a scan or a read shorter than a tick still ends with a rebuild.
    indexWasScanning = diskIndex->isScanning();
    indexWasLoading = ! diskIndex->isLoaded();
    if (hits.empty())
    {
        BrowserRow row;
        row.type = RowType::message;
        row.text = indexWasLoading ? readingIndexText : indexWasScanning ? "INDEXING DISKS..." : "NO MATCHES";
        rows.push_back (row);
    }

    for (const auto& hit : hits)
        rows.push_back (searchHitRow (hit));
}

LibraryPanel::BrowserRow searchHitRow (const orvane::DiskIndex::Hit& hit)
{
    LibraryPanel::BrowserRow row;
    row.type = LibraryPanel::RowType::searchHit;
    row.path = hit.path;
    row.index = hit.volume;
    row.text = hitPrefix (hit.kind) + LibraryPanel::fitText (LibraryPanel::squeezeSpaces (hit.name), hitNameCharacters)
               + " " + LibraryPanel::squeezeSpaces (hit.label);
    row.kind = hit.kind;
    row.slot = hit.slot;
    row.name = hit.label;
    return row;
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
    if (diskIndex->lastSaveFailed())
        setStatus (indexNotSavedText);
    if (mode == Mode::search)
        showIndexChange();
}

void LibraryPanel::timerCallback()
{
    if (searchCountdown > 0 && --searchCountdown == 0)
        startSearch();
    if (positionSaveCountdown > 0 && --positionSaveCountdown == 0)
        settings->savePositions();

    const bool loading = ! diskIndex->isLoaded();
    const bool scanning = diskIndex->isScanning();
    const bool loadEnded = indexWasLoading && ! loading;
    const bool scanEnded = indexWasScanning && ! scanning;
    indexWasLoading = loading;
    indexWasScanning = scanning;
    // Once, by whichever overlay asks first: an index file set aside, or an index full.
    if (const auto notice = diskIndex->takeNotice(); notice.isNotEmpty())
        setStatus (notice);
    if (mode != Mode::search)
        return;

    // Line 1 only for now: the next updateButtons or setStatus puts statusMessage back.
    if (loading)
        statusLcd.setLines (readingIndexText, getHint());
    else if (scanning)
        statusLcd.setLines ("INDEXING DISKS: " + juce::String (diskIndex->getFilesDone()) + " FILES...", getHint());
    // The read sends no change message, nor does a scan whose root vanished: without this
    // the rows would wait on "INDEXING DISKS..." for good.
    if (loadEnded || scanEnded)
        showIndexChange();
}
} // namespace ui
