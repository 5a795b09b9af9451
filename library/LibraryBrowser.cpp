// ui::LibraryPanel's BROWSER list: folders, volume images, favourites, recent disks and each row's steps.
#include "library/LibraryPanel.h"

#include "platform/DocumentsFolder.h"
#include "platform/Drives.h"
#include "platform/FileAttributes.h"
#include "platform/FileNames.h"
#include "plugin/OrvanePlayerProcessor.h"
#include "ui/KeyboardFocus.h"
#include "ui/LcdText.h"

#include <algorithm>

namespace ui
{
namespace
{
// The widths add up to the row: a tagged name takes 19 characters and " HFE" 4 more, which makes
// 23.
constexpr int rowCharacters = 23;        // a row's text; a favourite's " *" makes 25
constexpr int taggedNameCharacters = 19; // a file name followed by " HD", " CD" or " HFE"
constexpr int folderNameCharacters = 20; // a sub-folder's name, then "/"
constexpr int headerCharacters = 25;
constexpr int areaNameCharacters = 12;

using orvane::fileNameOf;

// Cuts at the last dot only: "SET.1.IMG" gives "SET.1". A name with no dot comes back whole.
juce::String fileNameWithoutExtension (const juce::String& path)
{
    const auto name = fileNameOf (path);
    return name.containsChar ('.') ? name.upToLastOccurrenceOf (".", false, false) : name;
}

juce::String failureText (const orvane::DiskImage& image)
{
    return image.error.toUpperCase();
}

// An image that was recognised but carries an error text counts as not opened, so on false the
// callers have failureText to show.
bool opened (const orvane::DiskImage& image)
{
    return image.kind != orvane::DiskImage::notOpened && image.error.isEmpty();
}

juce::String areasText (const orvane::DiskImage& image)
{
    return image.kindText.toUpperCase() + ": " + juce::String ((int) image.areas.size()) + " AREAS";
}

bool samePath (const juce::File& a, const juce::File& b)
{
    return a.getFullPathName().equalsIgnoreCase (b.getFullPathName());
}

/** Entries of a folder, sorted by full path with letters compared in upper case. */
std::vector<orvane::platform::FolderEntry> sortedChildren (const juce::File& folder)
{
    // Upper-cased once per file, not at every comparison: folders hold thousands of images.
    std::vector<std::pair<juce::String, orvane::platform::FolderEntry>> keyed;
    // The key is complete before the entry is given away: std::move is only a cast, and the pair
    // takes the entry after both arguments have been evaluated.
    for (auto& child : orvane::platform::listFolder (folder))
        keyed.emplace_back (child.file.getFullPathName().toUpperCase(), std::move (child));
    // Only the keys are compared. Two paths that differ in case alone have equal keys and may come
    // out in either order, since std::sort is not stable.
    std::sort (keyed.begin(), keyed.end(), [] (const auto& a, const auto& b) { return a.first < b.first; });

    std::vector<orvane::platform::FolderEntry> children;
    for (auto& [key, child] : keyed)
        children.push_back (std::move (child));
    return children;
}

// The modes whose list lies over the folder or image view. openedImage and currentFolder stay set
// beneath them, which is how leaveListMode finds its way back.
bool isListMode (LibraryPanel::Mode mode)
{
    return mode == LibraryPanel::Mode::favourites || mode == LibraryPanel::Mode::recent
           || mode == LibraryPanel::Mode::search;
}

// What index means depends on the type: the stored volume for a saved disk, the position in
// image.areas for an area, and -1 where the row has no such number. The row's other fields keep
// their defaults until the caller sets them.
LibraryPanel::BrowserRow makeRow (LibraryPanel::RowType type, const juce::String& path, int index,
                                  const juce::String& text)
{
    LibraryPanel::BrowserRow row;
    row.type = type;
    row.path = path;
    row.index = index;
    row.text = text;
    return row;
}
} // namespace

// The path is upper-cased here exactly as readFavouriteKeys does it, so the lookup ignores case
// like LibraryEntry's comparison. Changing one side alone would lose the marks.
juce::String LibraryPanel::withFavouriteMark (const juce::String& label, const juce::String& imagePath, int volume,
                                              const FavouriteKeys& favourites)
{
    if (favourites.count ({ imagePath.toUpperCase(), volume }) == 0)
        return label;

    return fitText (label, rowCharacters) + " *";
}

// Read afresh for each folder or image list, so a toggled favourite gets or loses its mark at the
// next rebuildBrowser.
LibraryPanel::FavouriteKeys LibraryPanel::readFavouriteKeys() const
{
    // A set, not the list: a folder of thousands of images looked each one up in every favourite.
    FavouriteKeys keys;
    for (const auto& entry : settings->getFavourites())
        keys.insert ({ entry.path.toUpperCase(), entry.volume });
    return keys;
}

// Acts on the selected row's disk as rowDisk describes it, whether or not the disk pane shows that
// disk. Rows that stand for no disk end with a hint in the status.
void LibraryPanel::toggleFavourite()
{
    orvane::LibraryEntry entry;
    if (! getSelectedEntry (entry))
    {
        setStatus ("SELECT A DISK OR AREA FIRST");
        return;
    }

    // The list's line form cannot carry these; the settings would drop the entry silently.
    if (! entry.canBeStored())
    {
        setStatus ("CAN'T KEEP THIS DISK: TAB OR LINE BREAK IN ITS PATH");
        return;
    }

    // A saved row can have an empty label. If the pane shows the same disk, its label is borrowed;
    // the comparison looks at path and volume only, so the missing label doesn't prevent the
    // match.
    if (entry.label.isEmpty() && entry == currentDisk)
        entry.label = currentDisk.label;

    // isFavourite is asked after the toggle, so its answer tells which way the toggle went.
    if (! settings->toggleFavourite (entry))
        setStatus ("SETTINGS FULL: NOT ADDED TO FAVOURITES");
    else
        setStatus ((settings->isFavourite (entry) ? "ADDED TO FAVOURITES: " : "REMOVED FROM FAVOURITES: ")
                   + entry.label.toUpperCase());

    // rebuildBrowser resets the selection to -1, so the row number is saved first. In the
    // favourites list a removal shortens the rows: with 5 rows and row 4 removed, 4 rows remain
    // and row 3 is selected. The buttons are updated again because the rebuild did so with nothing
    // selected.
    const auto selected = browserList.selectedRow;
    rebuildBrowser();
    browserList.setSelectedRow (juce::jmin (selected, (int) rows.size() - 1), true);
    updateButtons();
}

// Refills rows from mode, openedImage and currentFolder, and the order of the tests matters: list
// modes come first because the other two stay set beneath them, then an opened image hides its
// folder, and an empty folder path means the list of drives. Row numbers lose their meaning here,
// so selection and scroll position are reset. The disk pane is left alone.
void LibraryPanel::rebuildBrowser()
{
    rows.clear();

    if (mode == Mode::favourites || mode == Mode::recent)
    {
        const bool favourites = mode == Mode::favourites;
        // In the list modes browserRowActivated answers this row with leaveListMode and doesn't
        // use its path.
        rows.push_back (makeRow (RowType::back, currentFolder, -1, "../ (BACK)"));
        const auto entries = favourites ? settings->getFavourites() : settings->getRecent();
        if (entries.isEmpty())
            rows.push_back (
                makeRow (RowType::message, {}, -1, favourites ? "NO FAVOURITES YET: FAV +/-" : "NOTHING LOADED YET"));

        // The text is cut to the row width, while name keeps the whole label: rowDisk and
        // selectRow build their entries from name, so a shortened label never gets into the saved
        // lists.
        for (const auto& entry : entries)
        {
            auto row = makeRow (RowType::savedDisk, entry.path, entry.volume,
                                firstChars (squeezeSpaces (entry.label), rowCharacters));
            row.name = entry.label;
            rows.push_back (row);
        }
    }
    else if (mode == Mode::search)
    {
        rows.push_back (makeRow (RowType::back, currentFolder, -1, "../ (BACK)"));
        addSearchRows();
    }
    else if (openedImage)
    {
        rows = imageRows (*openedImage, readFavouriteKeys());
    }
    else if (currentFolder.isEmpty())
    {
        // The row shows "C:" for the root "C:\", then two spaces and the drive's label if it has
        // one. The path keeps the full root, which enterFolder needs.
        for (const auto& drive : orvane::platform::listDrives())
        {
            auto label = drive.root.getFullPathName().upToFirstOccurrenceOf ("\\", false, false);
            if (drive.label.trim().isNotEmpty())
                label << "  " << drive.label.trim();
            rows.push_back (
                makeRow (RowType::folder, drive.root.getFullPathName(), -1, firstChars (label, rowCharacters)));
        }
    }
    else
    {
        rows = folderRows (juce::File (currentFolder), readFavouriteKeys());
    }

    // setSelectedRow doesn't call onSelect, so clearing the selection here triggers no select
    // step.
    browserList.setSelectedRow (-1, false);
    browserList.scrollTop = 0;
    browserList.refresh();
    browserList.repaint();
    updateButtons();
}

// Lists areas volume by volume, even where image.areas mixes the volumes. Each row's index stays
// the position in image.areas, which selectRow, rowDisk and the favourites use; it is not the row
// number. With one volume name and areas whose volumeIndex is 0, -1, 0, the rows are: leave, area
// 1, heading, area 0, area 2.
std::vector<LibraryPanel::BrowserRow> imageRows (const orvane::DiskImage& image,
                                                 const LibraryPanel::FavouriteKeys& favourites)
{
    using RowType = LibraryPanel::RowType;
    std::vector<LibraryPanel::BrowserRow> rows;
    rows.push_back (makeRow (RowType::leaveImage, image.path, -1, "../ (" + fileNameOf (image.path) + ")"));

    // Starts at -1 to pick up the areas that belong to no volume. They come first and get no
    // heading, because headed is already true for that pass.
    for (int volume = -1; volume < image.volumeNames.size(); ++volume)
    {
        bool headed = volume < 0;
        for (size_t j = 0; j < image.areas.size(); ++j)
        {
            const auto& area = image.areas[j];
            if (area.volumeIndex != volume)
                continue;

            // The heading is added when the volume's first area turns up, so a volume without
            // areas leaves no empty heading.
            if (! headed)
            {
                rows.push_back (makeRow (RowType::volumeHeading, image.path, -1,
                                         LibraryPanel::squeezeSpaces (image.volumeNames[volume]).toUpperCase()));
                headed = true;
            }

            // A name of 12 characters and the space leave 10 of the 23 for the description;
            // firstChars cuts the rest.
            const auto name = LibraryPanel::fitText (LibraryPanel::squeezeSpaces (area.name), areaNameCharacters);
            const auto text = firstChars (name + " " + LibraryPanel::squeezeSpaces (area.description), rowCharacters);
            rows.push_back (makeRow (RowType::area, image.path, (int) j,
                                     LibraryPanel::withFavouriteMark (text, image.path, (int) j, favourites)));
        }
    }
    return rows;
}

// Two passes over one sorted list put the sub-folders ahead of the image files while both groups
// stay in order.
std::vector<LibraryPanel::BrowserRow> folderRows (const juce::File& folder,
                                                  const LibraryPanel::FavouriteKeys& favourites)
{
    using RowType = LibraryPanel::RowType;
    std::vector<LibraryPanel::BrowserRow> rows;
    const auto parent = folder.getParentDirectory();
    // JUCE returns the folder itself as the parent of a root. There the back row gets an empty
    // path, which enterFolder turns into the list of drives.
    if (samePath (parent, folder))
        rows.push_back (makeRow (RowType::back, {}, -1, "../ (ALL DRIVES)"));
    else
        rows.push_back (makeRow (RowType::back, parent.getFullPathName(), -1, "../"));

    const auto children = sortedChildren (folder);
    for (const auto& [child, isFolder] : children)
        if (isFolder && ! child.getFileName().startsWithChar ('.') && ! orvane::platform::isHiddenOrUnreadable (child))
            rows.push_back (makeRow (RowType::folder, child.getFullPathName(), -1,
                                     firstChars (fileNameOf (child.getFullPathName()), folderNameCharacters) + "/"));

    for (const auto& [file, isFolder] : children)
    {
        if (isFolder || ! orvane::DiskImage::isSupportedFile (file))
            continue;

        // The tag is added after the name has been fitted to 19 characters, so a long file name
        // can't push it off the row.
        const auto tag = LibraryPanel::imageTag (file);
        const auto name = fileNameOf (file.getFullPathName());
        const auto text = tag.isEmpty() ? LibraryPanel::fitText (name, rowCharacters)
                                        : LibraryPanel::fitText (name, taggedNameCharacters) + " " + tag;
        // An image file's row stands for area 0, as in rowDisk, so the mark is looked up with
        // volume 0. A favourite for area 3 of a volume image is marked on that area's own row
        // instead.
        rows.push_back (makeRow (RowType::imageFile, file.getFullPathName(), -1,
                                 LibraryPanel::withFavouriteMark (text, file.getFullPathName(), 0, favourites)));
    }
    return rows;
}

// Tests the modes in the same order as rebuildBrowser, so the header describes the rows that were
// built. The numbers of disks, image files and drives are counted from rows; the folder isn't read
// again while drawing.
void LibraryPanel::drawBrowserHeader (LcdCanvas& canvas)
{
    const auto countOf = [this] (std::initializer_list<RowType> types)
    {
        return (int) std::count_if (rows.begin(), rows.end(),
                                    [types] (const BrowserRow& row)
                                    { return std::find (types.begin(), types.end(), row.type) != types.end(); });
    };
    // Back and message rows don't count: an empty favourites list has two rows but reads "0
    // DISKS".
    const auto disks = countOf ({ RowType::savedDisk, RowType::searchHit });

    juce::String line1, line2;
    if (mode == Mode::favourites || mode == Mode::recent)
    {
        line1 = mode == Mode::favourites ? "FAVOURITES" : "RECENT DISKS";
        line2 = firstChars (juce::String (disks) + " DISKS", headerCharacters);
    }
    else if (mode == Mode::search)
    {
        line1 = firstChars ("SEARCH: " + searchText.toUpperCase(), headerCharacters);
        line2 = firstChars (juce::String (disks) + " MATCHES IN " + fileNameOf (currentFolder).toUpperCase(),
                            headerCharacters);
    }
    else if (openedImage)
    {
        line1 = firstChars (fileNameOf (openedImage->path), headerCharacters);
        line2 = firstChars (openedImage->kindText.toUpperCase() + " " + juce::String ((int) openedImage->areas.size())
                                + " AREAS",
                            headerCharacters);
    }
    else if (currentFolder.isNotEmpty())
    {
        const auto name = fileNameOf (currentFolder);
        // Nothing follows the last separator in a root such as "C:\", so the path itself stands in
        // for the missing name.
        line1 = firstChars (name.isEmpty() ? currentFolder : name, headerCharacters);
        line2 = "FOLDER  " + juce::String (countOf ({ RowType::imageFile })) + " DISK IMAGES";
    }
    else
    {
        line1 = "DRIVES";
        // The list of drives has no back row, so every row is a drive.
        line2 = rows.size() == 1 ? juce::String ("1 DRIVE") : juce::String ((int) rows.size()) + " DRIVES";
    }

    canvas.drawText (1, 1, line1, true, 1);
    canvas.drawText (1, 10, line2, true, 1);
}

// Every change of folder goes through here. An empty File has an empty path and shows the drives;
// the processor and the settings then keep the last real folder.
void LibraryPanel::enterFolder (const juce::File& folder)
{
    currentFolder = folder.getFullPathName();
    // Must happen before rebuildBrowser, which would otherwise go on listing the image instead of
    // the folder.
    openedImage.reset();

    if (currentFolder.isNotEmpty())
    {
        processor.setLibraryFolder (currentFolder);
        settings->setLastFolder (currentFolder);
    }

    // The last image is stored only while one is open: openImage sets it, and this method and
    // closeImage clear it.
    settings->setLastImage ({});
    mode = Mode::folder;
    rebuildBrowser();
}

// Returns to what the list was covering. An image that was open is still held in openedImage, so
// its areas appear without opening the file again.
void LibraryPanel::leaveListMode()
{
    mode = openedImage ? Mode::areas : Mode::folder;
    rebuildBrowser();
}

// currentFolder was not changed by opening the image, so the rebuild shows that folder again.
void LibraryPanel::closeImage()
{
    openedImage.reset();
    settings->setLastImage ({});
    mode = Mode::folder;
    rebuildBrowser();
}

// Goes up one level per call. From the favourites opened over an image in C:\DISKS the steps are:
// the image's areas, C:\DISKS, C:\, the drives. At the drives nothing happens.
void LibraryPanel::goUp()
{
    if (isListMode (mode))
        leaveListMode();
    else if (openedImage)
        closeImage();
    else if (currentFolder.isNotEmpty())
    {
        const juce::File folder (currentFolder);
        const auto parent = folder.getParentDirectory();
        enterFolder (samePath (parent, folder) ? juce::File() : parent);
    }
}

void LibraryPanel::goHome()
{
    enterFolder (orvane::platform::documentsFolder());
}

void LibraryPanel::chooseFolder()
{
    // launchAsync returns at once, so the chooser is held in a member; a local one would be
    // destroyed before the user had answered.
    folderChooser = std::make_unique<juce::FileChooser> ("Choose a folder of disk images",
                                                         currentFolder.isEmpty() ? juce::File()
                                                                                 : juce::File (currentFolder),
                                                         "");
    // The focused component is noted before the chooser opens. The SafePointer turns null if that
    // component is deleted in the meantime.
    folderChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                                [this, focused = juce::Component::SafePointer<juce::Component> (
                                           getCurrentlyFocusedComponent())] (const juce::FileChooser& chooser)
                                {
                                    giveFocusBack (focused); // the closed chooser leaves it nowhere
                                    const auto folder = chooser.getResult();
                                    // A cancelled chooser returns an empty File, which is no
                                    // directory, so the browser stays where it was.
                                    if (folder.isDirectory())
                                        enterFolder (folder);
                                });
}

// A volume image replaces the browser's list with its areas, while a floppy goes straight to the
// disk pane as area 0. On failure only the status changes; mode, rows and any image already open
// stay as they were.
void LibraryPanel::openImage (const juce::File& file)
{
    auto image = orvane::DiskImage::open (file);
    if (! opened (image))
    {
        setStatus (failureText (image));
        return;
    }

    if (image.kind == orvane::DiskImage::floppy)
    {
        rebuildBrowser();
        showDisk (image, 0, file.getFileName());
        return;
    }

    openedImage = std::move (image);
    mode = Mode::areas;
    settings->setLastImage (file.getFullPathName());
    rebuildBrowser();
    // Set before the position is restored: a successful showDisk clears the status message, so the
    // number of areas stays visible only when no area is shown. The text is read from openedImage
    // because image has been moved from.
    setStatus (areasText (*openedImage));

    // The stored position is a row number. Row 0 leaves the image, so it is never restored, and
    // the upper bound covers an image that now has fewer rows. setSelectedRow doesn't call
    // onSelect, so the select step is called by hand.
    const auto row = settings->getPosition (file.getFullPathName());
    if (row > 0 && row < (int) rows.size())
    {
        browserList.setSelectedRow (row, true);
        browserRowSelected (row);
    }
}

void LibraryPanel::browserRowSelected (int row)
{
    selectRow (row);
}

// Shows the row's disk in the pane and returns true only if showDisk succeeded. loadRowDisk relies
// on that result to avoid loading a different disk. Rows without a disk return false and leave the
// pane alone.
bool LibraryPanel::selectRow (int row)
{
    if (row < 0 || row >= (int) rows.size())
        return false;

    const auto r = rows[(size_t) row];
    bool shown = false;
    switch (r.type)
    {
        // A single click shows a floppy at once, but for an image with areas it only reports how
        // many there are; browserRowActivated opens it.
        case RowType::imageFile:
        {
            const auto image = orvane::DiskImage::open (juce::File (r.path));
            if (! opened (image))
                setStatus (failureText (image));
            else if (image.kind == orvane::DiskImage::floppy)
                shown = showDisk (image, 0, fileNameOf (r.path));
            else
                setStatus (areasText (image) + ". DOUBLE-CLICK OR OPEN");
            break;
        }
        case RowType::area:
            if (! openedImage || r.index >= (int) openedImage->areas.size())
                break;
            shown = showDisk (*openedImage, r.index, openedImage->areas[(size_t) r.index].name);
            // The row number is stored, not the area index, because openImage selects by row. Each
            // selected area sets the countdown back to its full length.
            settings->setPosition (openedImage->path, row);
            positionSaveCountdown = positionSaveDelayTicks;
            break;
        case RowType::savedDisk:
            shown = openEntry ({ r.path, r.index, r.name });
            break;
        case RowType::searchHit:
        {
            shown = openEntry ({ r.path, r.index, r.name });
            // Tones have 32 slots and patches 16, so slot 20 is accepted for a tone and ignored
            // for a patch. The pane is switched to the right kind first, as the same slot number
            // means another item in the other list. The explicit updates are needed because
            // setSelectedRow calls no onSelect.
            const bool tone = r.kind == orvane::DiskIndex::HitKind::tone;
            const bool slotHit = tone || r.kind == orvane::DiskIndex::HitKind::patch;
            // Only the hit's own disk: after a failed open the pane still shows another one.
            if (shown && slotHit && r.slot >= 0 && r.slot < (tone ? 32 : 16))
            {
                if (showTones != tone)
                    setShowTones (tone);
                diskList.setSelectedRow (r.slot, true);
                updateButtons();
                updateAudition();
            }
            break;
        }
        case RowType::back:
        case RowType::folder:
        case RowType::leaveImage:
        case RowType::volumeHeading:
        case RowType::message:
            break;
    }

    // showDisk has cleared shownRowDisk, so it is set only after a success. It tells loadRowDisk
    // that the pane already holds this row's disk.
    if (shown)
        shownRowDisk = rowDisk (row);
    return shown;
}

// The step for Return or a double-click: folders and volume images are entered, disks are loaded
// into memory, headings and messages do nothing.
void LibraryPanel::browserRowActivated (int row)
{
    if (row < 0 || row >= (int) rows.size())
        return;

    // A copy, because enterFolder, closeImage and openImage refill rows and would leave a
    // reference dangling.
    const auto r = rows[(size_t) row];
    switch (r.type)
    {
        case RowType::back:
            if (isListMode (mode))
                leaveListMode();
            else
                enterFolder (juce::File (r.path));
            break;
        case RowType::folder:
            enterFolder (juce::File (r.path));
            break;
        case RowType::imageFile:
        {
            // Opened here only to learn its kind. A file that fails to open also goes to
            // loadRowDisk, where selectRow reports the error unless the pane already holds that
            // disk.
            const auto image = orvane::DiskImage::open (juce::File (r.path));
            if (opened (image) && image.kind == orvane::DiskImage::volumeImage)
                openImage (juce::File (r.path));
            else
                loadRowDisk (row);
            break;
        }
        case RowType::leaveImage:
            closeImage();
            break;
        case RowType::area:
        case RowType::savedDisk:
        case RowType::searchHit:
            loadRowDisk (row);
            break;
        case RowType::volumeHeading:
        case RowType::message:
            break;
    }
}

void LibraryPanel::loadRowDisk (int row)
{
    // Loading whatever the pane still shows put another disk into memory when this row's
    // file had failed to open, or when the row was selected without its select step.
    const auto disk = rowDisk (row);
    // The entries are compared by path and volume. If the pane already shows this disk, it isn't
    // read again; otherwise selectRow has to show it first, and a failure there stops the load.
    const bool shown = diskMemory != nullptr && shownRowDisk && disk && *shownRowDisk == *disk;
    if (shown || selectRow (row))
        loadDisk (false);
}

// The disk a row stands for, without touching the file; empty for back, folder, heading and
// message rows and for a row number out of range.
std::optional<orvane::LibraryEntry> LibraryPanel::rowDisk (int row) const
{
    if (row < 0 || row >= (int) rows.size())
        return {};

    const auto& r = rows[(size_t) row];
    if (r.type == RowType::imageFile)
        return orvane::LibraryEntry { r.path, 0, fileNameOf (r.path) };

    if (r.type == RowType::savedDisk || r.type == RowType::searchHit)
        return orvane::LibraryEntry { r.path, r.index, r.name };

    if (r.type != RowType::area || ! openedImage || r.index < 0 || r.index >= (int) openedImage->areas.size())
        return {};

    const auto& area = openedImage->areas[(size_t) r.index];
    // Gives "SET: BASS" for area BASS of SET.IMG, the same form showDisk uses for currentDisk.
    return orvane::LibraryEntry { r.path, r.index, fileNameWithoutExtension (r.path) + ": " + area.name };
}

// entry is written only when the result is true; with no row selected, selectedRow is -1 and
// rowDisk returns nothing.
bool LibraryPanel::getSelectedEntry (orvane::LibraryEntry& entry) const
{
    const auto disk = rowDisk (browserList.selectedRow);
    if (disk)
        entry = *disk;
    return disk.has_value();
}

bool LibraryPanel::openEntry (const orvane::LibraryEntry& entry)
{
    // A stored path is outside input: only an absolute path to an existing file is opened.
    const bool usable = juce::File::isAbsolutePath (entry.path)
                        && orvane::platform::nativeFile (juce::File (entry.path)).existsAsFile();
    if (! usable)
    {
        setStatus ("FILE NOT FOUND: " + fileNameOf (entry.path).toUpperCase());
        return false;
    }

    const auto image = orvane::DiskImage::open (juce::File (entry.path));
    if (! opened (image))
    {
        setStatus (failureText (image));
        return false;
    }

    // The cast to int comes before the subtraction, so an image without areas gives -1, raised to
    // 0, and not a huge unsigned number.
    const int lastArea = juce::jmax (0, (int) image.areas.size() - 1);
    // The stored area is brought into range: with 4 areas, 9 becomes 3 and -2 becomes 0.
    const int area = entry.volume < 0 ? 0 : juce::jmin (entry.volume, lastArea);
    const auto name = image.kind == orvane::DiskImage::floppy || image.areas.empty() ? fileNameOf (entry.path)
                                                                                     : image.areas[(size_t) area].name;
    return showDisk (image, area, name);
}

// Replaces the disk pane's contents with one area of an image. diskBytes, diskMemory, diskName,
// diskImagePath and currentDisk are set together, since the load methods read them as one
// description of the shown disk.
bool LibraryPanel::showDisk (const orvane::DiskImage& image, int area, const juce::String& name)
{
    // Cleared before anything can fail, so shownRowDisk never names a disk that the pane doesn't
    // hold. selectRow sets it again after a success.
    shownRowDisk.reset();

    juce::String readError;
    auto bytes = image.loadArea (area, readError);
    std::string decodeError;
    // Only the records: the pane shows names and lengths, and the audition decodes its own.
    auto memory = bytes.empty() ? nullptr : orvane::memory::SoundMemory::recordsFromImage (bytes, decodeError, false);

    // Both failures end here: an empty read skips decoding and leaves its reason in readError, and
    // a failed decode leaves one in decodeError. Without diskMemory, loadDisk returns at once and
    // loadPatch and loadTone only give a hint.
    if (memory == nullptr)
    {
        diskMemory.reset();
        diskBytes.clear();
        setStatus ((readError.isNotEmpty() ? readError : juce::String::fromUTF8 (decodeError.c_str())).toUpperCase());
        updateButtons();
        updateAudition(); // the keyboard must not go on playing the disk the pane no longer shows
        return false;
    }

    // The raw bytes are kept beside the decoded records because the loads into memory work from
    // diskBytes.
    diskBytes = std::move (bytes);
    diskMemory = std::move (memory);
    diskName = name;
    diskImagePath = image.path;
    diskMachineType = image.areaMachineType();
    const auto label = image.kind == orvane::DiskImage::floppy ? fileNameOf (image.path)
                                                               : fileNameWithoutExtension (image.path) + ": " + name;
    currentDisk = { image.path, area, label };

    // A new disk starts at its first slot. No onSelect follows, so the buttons and the audition
    // are updated below.
    diskList.setSelectedRow (0, true);
    diskList.refresh();
    diskList.repaint();

    statusMessage = {};
    statusLcd.setLines ({}, getHint());
    updateButtons();
    updateAudition();
    return true;
}
} // namespace ui
