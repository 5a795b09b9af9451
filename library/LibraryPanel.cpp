/*
 * Builds the disk library overlay and runs its frame: layout, painting, showing and hiding,
 * keyboard focus, and the state of the keycaps and status line. The constructor ties the three
 * lists and the keycaps to the panel through callbacks, so a click or key goes straight to a
 * browse, load, delete or audition method. The lists hold no copy of their data: they read rows,
 * diskMemory or the processor's memory whenever they ask for a row. What is shown follows from
 * mode, openedImage, diskMemory and showTones, so a change to these needs updateButtons afterwards
 * to reach the keycaps, lists and hint.
 */
#include "library/LibraryPanel.h"

#include "plugin/OrvanePlayerProcessor.h"
#include "ui/KeyboardFocus.h"
#include "ui/Palette.h"
#include "ui/PanelArt.h"

namespace ui
{
namespace
{
// The unit of both countdowns, so changing it shifts the search delay and the position save alike:
// positionSaveDelayTicks is 4, and 4 x 125 ms gives its half second.
constexpr int timerIntervalMs = 125;
constexpr int searchDelayTicks = 3; // a typed query starts a search 250 to 375 ms after the last change
constexpr int designHeight = 700;   // the panel's; the background strip is scaled from it
} // namespace

// The background is kept by reference and must outlive this panel. The callbacks capture this,
// which holds because the lists and keycaps that own them are members.
LibraryPanel::LibraryPanel (OrvanePlayerProcessor& owner, juce::Image& panelBackground)
    : processor (owner),
      background (panelBackground),
      settings (orvane::AppSettings::getShared()),
      diskIndex (orvane::DiskIndex::getShared())
{
    setWantsKeyboardFocus (true);
    setVisible (false);

    browserList.headerHeight = 20;
    browserList.numRows = [this] { return static_cast<int> (rows.size()); };
    // The row may be out of range, such as the -1 of an empty selection or an index from before
    // the rows were rebuilt; it then reads as empty text.
    browserList.rowText = [this] (int row)
    { return juce::isPositiveAndBelow (row, rows.size()) ? rows[(size_t) row].text : juce::String(); };
    browserList.isHeading = [this] (int row)
    {
        if (! juce::isPositiveAndBelow (row, rows.size()))
            return false;
        const auto type = rows[(size_t) row].type;
        // Message rows count as headings too, since neither stands for a folder or a disk.
        return type == RowType::volumeHeading || type == RowType::message;
    };
    browserList.drawHeader = [this] (LcdCanvas& canvas) { drawBrowserHeader (canvas); };
    browserList.onSelect = [this] (int row) { browserRowSelected (row); };
    browserList.onActivate = [this] (int row) { browserRowActivated (row); };
    // Posted, not called: goUp rebuilds the rows while the list is still in its key handler.
    browserList.onBack = [this] { upKey.triggerClick(); };

    diskList.headerHeight = 29;
    // The count depends on the pane alone, 32 tones or 16 patches; an empty slot still has its
    // row. Without a disk there are no rows, and rowText checks for the same null before it
    // dereferences diskMemory.
    diskList.numRows = [this] { return diskMemory == nullptr ? 0 : (showTones ? 32 : 16); };
    diskList.rowText = [this] (int row)
    { return diskMemory == nullptr ? juce::String() : diskRowText (*diskMemory, showTones, row); };
    diskList.drawHeader = [this] (LcdCanvas& canvas) { drawDiskHeader (canvas); };
    diskList.onSelect = [this] (int)
    {
        updateButtons();
        updateAudition();
    };
    // Activating a tone row does what TONE > A does; wave bank B is reached through its own
    // keycap.
    diskList.onActivate = [this] (int)
    {
        if (showTones)
            loadTone (0);
        else
            loadPatch();
    };

    memoryList.headerHeight = 29;
    memoryList.numRows = [this] { return showTones ? 32 : 16; };
    // The memory is asked for anew for each row instead of being held here, so the list follows
    // the processor when its memory is replaced.
    memoryList.rowText = [this] (int row) { return memoryRowText (processor.getMemory().get(), showTones, row); };
    memoryList.drawHeader = [this] (LcdCanvas& canvas) { drawMemoryHeader (canvas); };
    memoryList.onSelect = [this] (int) { updateButtons(); };
    // The argument is true for a patch, so the delete key acts on whichever kind the pane is
    // showing.
    memoryList.onDelete = [this] { deleteSelected (! showTones); };

    for (auto* list : { &browserList, &diskList, &memoryList })
    {
        list->setWantsKeyboardFocus (true);
        addAndMakeVisible (list);
    }
    addAndMakeVisible (statusLcd);
    // A new keycap needs an entry in three places: keycaps() to be added as a child, the table in
    // resized() to get bounds, and the table in updateButtons() to get its enabled and lit state.
    for (auto* key : keycaps())
        addAndMakeVisible (key);

    upKey.onClick = [this] { goUp(); };

    searchBox.setTextToShowWhenEmpty ("Search patches, tones and disks", palette::searchBoxHint);
    searchBox.setFont (juce::Font (14.0f));
    searchBox.setColour (juce::TextEditor::backgroundColourId, palette::searchBox);
    searchBox.setColour (juce::TextEditor::textColourId, palette::lcdLit);
    searchBox.setColour (juce::TextEditor::outlineColourId, palette::searchBoxOutline);
    searchBox.setColour (juce::TextEditor::focusedOutlineColourId, palette::searchBoxFocusedOutline);
    searchBox.setColour (juce::CaretComponent::caretColourId, palette::lcdLit);
    // Each change starts the count again at 3, so the search waits until typing pauses.
    searchBox.onTextChange = [this] { searchCountdown = searchDelayTicks; };
    searchBox.onReturnKey = [this]
    {
        // Return searches at once; a countdown left running would start the same search a second
        // time.
        searchCountdown = 0;
        startSearch();
        browserList.grabKeyboardFocus();
    };
    searchBox.onEscapeKey = [this]
    {
        // A countdown still running from the typing would search for the empty box
        // later and rebuild the browser under a row picked meanwhile.
        searchCountdown = 0;
        searchBox.clear();
        // openedImage outlives the search, so leaving it returns to the areas of the opened volume
        // image, or to the folder when none is open.
        mode = openedImage ? Mode::areas : Mode::folder;
        rebuildBrowser();
        browserList.grabKeyboardFocus();
    };
    addAndMakeVisible (searchBox);

    searchKey.onClick = [this]
    {
        searchBox.grabKeyboardFocus();
        // With an empty box the keycap only moves the focus there, ready for typing.
        if (searchBox.getText().isNotEmpty())
            startSearch();
    };
    favouritesKey.onClick = [this] { toggleListMode (Mode::favourites); };
    recentKey.onClick = [this] { toggleListMode (Mode::recent); };
    favouriteKey.onClick = [this] { toggleFavourite(); };
    auditionKey.onClick = [this]
    {
        // The keycap's own toggle state carries the setting: updateButtons reads it and writes the
        // same value back, so a refresh does not change it.
        auditionKey.setToggleState (! auditionKey.getToggleState(), juce::dontSendNotification);
        updateAudition();
        updateButtons();
    };
    auditionKey.setToggleState (true, juce::dontSendNotification);
    searchKey.setTooltip ("Search every disk under the current folder by patch, tone or disk name");
    favouritesKey.setTooltip ("Show your favourite disks");
    recentKey.setTooltip ("Show recently loaded disks");
    favouriteKey.setTooltip ("Add or remove the selected disk from your favourites");
    auditionKey.setTooltip ("Play the selected disk patch or tone from the keyboard without loading it");

    // The index is shared and can outlive this panel, so the destructor has to take the listener
    // off again.
    diskIndex->broadcaster.addChangeListener (this);
    startTimer (timerIntervalMs);

    openKey.onClick = [this]
    {
        // A negative selectedRow means that no row is selected.
        if (browserList.selectedRow >= 0)
            browserRowActivated (browserList.selectedRow);
    };
    homeKey.onClick = [this] { goHome(); };
    folderKey.onClick = [this] { chooseFolder(); };
    patchKey.onClick = [this] { setShowTones (false); };
    toneKey.onClick = [this] { setShowTones (true); };
    // The flag picks the kind of load: false is Set, the whole disk; true is Block, which keeps
    // the Part Set and MIDI settings.
    loadSetKey.onClick = [this] { loadDisk (false); };
    loadBlockKey.onClick = [this] { loadDisk (true); };
    loadPatchKey.onClick = [this] { loadPatch(); };
    toneAKey.onClick = [this] { loadTone (0); };
    toneBKey.onClick = [this] { loadTone (1); };
    deletePatchKey.onClick = [this] { deleteSelected (true); };
    deleteToneKey.onClick = [this] { deleteSelected (false); };
    newKey.onClick = [this] { clearMemory(); };
    memoKey.onClick = [this] { editMemo(); };
    saveDiskKey.onClick = [this] { showSaveDiskNotice(); };
    closeKey.onClick = [this] { closeLibrary(); };
    loadSetKey.setTooltip ("Load everything on the disk into memory (FD Load Sound: Set)");
    loadBlockKey.setTooltip ("Load the sound data but keep your Part Set and MIDI settings (FD Load Sound: Block)");
    loadPatchKey.setTooltip (
        "Load the selected disk patch and its tones into the selected memory patch (FD Load Patch)");
    toneAKey.setTooltip ("Load the selected disk tone into the selected memory tone, in wave bank A (FD Load Tone)");
    toneBKey.setTooltip ("Load the selected disk tone into the selected memory tone, in wave bank B (FD Load Tone)");
    deletePatchKey.setTooltip ("Delete the selected memory patch and the tones only it uses");
    deleteToneKey.setTooltip ("Delete the selected memory tone and free its wave memory");
    saveDiskKey.setTooltip ("Coming soon: save memory as a floppy image for a real W-30");
    memoKey.setTooltip ("Edit the Sound Memo (disk label) saved with the disk");
}

// The dialogs are held by SafePointer: one that was dismissed has deleted itself and reads as
// null, and deleting null does nothing, so old entries in the list do no harm.
LibraryPanel::~LibraryPanel()
{
    // Only closeLibrary stopped an audition: a host closing the editor mid-audition
    // left the disk playing in place of the memory.
    processor.stopAudition();
    // A browser position still waiting for its delayed save would otherwise be lost with the
    // timer.
    settings->savePositions();
    // JUCE would keep them on the desktop, modal, blocking the next editor.
    for (auto& dialog : dialogs)
        delete dialog.getComponent();
    diskIndex->broadcaster.removeChangeListener (this);
    folderChooser.reset();
}

std::array<Keycap*, 22> LibraryPanel::keycaps()
{
    return { &upKey,         &openKey,      &homeKey,      &folderKey,   &patchKey, &toneKey,
             &loadSetKey,    &loadBlockKey, &loadPatchKey, &toneAKey,    &toneBKey, &deletePatchKey,
             &deleteToneKey, &newKey,       &memoKey,      &saveDiskKey, &closeKey, &searchKey,
             &favouritesKey, &recentKey,    &favouriteKey, &auditionKey };
}

// The positions are fixed pixels and do not scale with the panel. Neighbouring keycaps may overlap
// slightly: the upper row ends at 383 + 52 = 435 and the lower one starts at 433.
void LibraryPanel::resized()
{
    const struct
    {
        juce::Component& child;
        juce::Rectangle<int> bounds;
    } layout[] = {
        { browserList, { 17, 61, 334, 322 } },    { diskList, { 345, 61, 310, 322 } },
        { memoryList, { 657, 61, 270, 322 } },    { statusLcd, { 19, 481, 902, 62 } },
        { searchBox, { 190, 13, 420, 24 } },      { closeKey, { 860, 1, 62, 52 } },
        { upKey, { 26, 383, 58, 52 } },           { openKey, { 82, 383, 58, 52 } },
        { homeKey, { 138, 383, 58, 52 } },        { folderKey, { 194, 383, 66, 52 } },
        { searchKey, { 26, 433, 58, 52 } },       { favouritesKey, { 82, 433, 58, 52 } },
        { recentKey, { 138, 433, 58, 52 } },      { favouriteKey, { 194, 433, 66, 52 } },
        { patchKey, { 356, 383, 58, 52 } },       { toneKey, { 410, 383, 58, 52 } },
        { loadSetKey, { 478, 383, 70, 52 } },     { loadBlockKey, { 546, 383, 78, 52 } },
        { loadPatchKey, { 356, 433, 74, 52 } },   { toneAKey, { 426, 433, 64, 52 } },
        { toneBKey, { 486, 433, 64, 52 } },       { auditionKey, { 552, 433, 72, 52 } },
        { deletePatchKey, { 670, 383, 58, 52 } }, { deleteToneKey, { 724, 383, 58, 52 } },
        { newKey, { 778, 383, 58, 52 } },         { memoKey, { 832, 383, 58, 52 } },
        { saveDiskKey, { 670, 433, 92, 52 } },
    };

    for (const auto& item : layout)
        item.child.setBounds (item.bounds);
}

void LibraryPanel::paint (juce::Graphics& g)
{
    // The panel's texture from the top, as much of it as the overlay covers of the panel.
    if (background.isValid() && g.clipRegionIntersects (getLocalBounds()))
    {
        // Multiplying before dividing keeps the integer result exact enough: a 1400 pixel high
        // texture behind a 560 pixel overlay gives 1400 * 560 / 700 = 1120 rows. The minimum keeps
        // the strip inside the image when the overlay is taller than designHeight.
        const auto stripHeight = juce::jmin (background.getHeight(),
                                             background.getHeight() * getHeight() / designHeight);
        if (stripHeight > 0 && background.getWidth() > 0)
        {
            // drawImage uses the context's current opacity, so it is set to full first.
            g.setOpacity (1.0f);
            g.drawImage (background, 0, 0, getWidth(), getHeight(), 0, 0, background.getWidth(), stripHeight);
        }
    }

    g.fillAll (palette::libraryShade);

    g.setColour (palette::libraryBottomEdge);
    // Limits the edge to the panel's height, so its top does not go negative when the panel is
    // under 2 pixels high.
    const auto bottom = juce::jmin (getHeight(), 2);
    g.fillRect (0, getHeight() - bottom, getWidth(), bottom);

    drawPanelText (g, "DISK LIBRARY", { 26.0f, 12.0f, 200.0f, 22.0f }, 18.0f, juce::Justification::centredLeft,
                   palette::ink);

    // Children are drawn after this, so the lists cover the plates from y 61 down, leaving the
    // strip from y 52 for the titles. Move a plate together with its list in resized().
    drawSectionPlate (g, { 16.0f, 52.0f, 326.0f, 330.0f }, "BROWSER");
    drawSectionPlate (g, { 344.0f, 52.0f, 310.0f, 330.0f }, "DISK");
    drawSectionPlate (g, { 656.0f, 52.0f, 270.0f, 330.0f }, "MEMORY");
}

// Reached when the focused child has not used the key. Returning false passes every key but a
// plain Escape on to the parent.
bool LibraryPanel::keyPressed (const juce::KeyPress& key)
{
    if (! isPlainEscape (key))
        return false;

    closeLibrary();
    return true;
}

bool LibraryPanel::isInterestedInFileDrag (const juce::StringArray& files)
{
    return files.size() == 1;
}

void LibraryPanel::filesDropped (const juce::StringArray& files, int, int)
{
    // Checked again so that files[0] exists.
    if (files.size() != 1)
        return;

    const juce::File file (files[0]);
    // A dropped folder is browsed; anything else is handed on as an image, with no look at its
    // type here.
    if (file.isDirectory())
        enterFolder (file);
    else
        openDroppedImage (file);
}

void LibraryPanel::showLibrary()
{
    // Only when hidden: a file dropped on the open overlay also comes through here, and would
    // record the overlay's own list as the place to give the focus back to.
    if (! isVisible())
        focusBeforeShowing = getCurrentlyFocusedComponent();

    if (currentFolder.isEmpty())
    {
        // Read before entering the folder, which clears "lastImage".
        const auto lastImage = settings->getLastImage();
        // The last folder may be gone, for example with a removed drive; the processor's default
        // folder is then entered instead.
        const auto lastFolder = settings->getLastFolder();
        enterFolder (lastFolder.isDirectory() ? lastFolder : processor.getDefaultBrowseFolder());

        // The image is reopened only when it lies directly in the folder just entered, ignoring
        // case: D:\disks\a.iso fits D:\Disks. After a fall back to another folder it therefore
        // stays closed.
        if (lastImage.exists() && ! lastImage.isDirectory()
            && lastImage.getParentDirectory().getFullPathName().equalsIgnoreCase (currentFolder))
            openImage (lastImage);
    }

    // Comes first because a hidden component cannot take the keyboard focus, and updateButtons
    // takes the settings notice only while the overlay is visible.
    setVisible (true);
    toFront (true);
    browserList.grabKeyboardFocus();
    // The shown disk was decoded while the overlay was hidden, or its audition
    // stopped when it closed: the lit AUDITION LED means the keyboard plays it.
    updateAudition();
    // After updateAudition, because getHint asks the processor whether an audition is running.
    updateButtons();
}

void LibraryPanel::openDroppedImage (const juce::File& file)
{
    // Set before showLibrary, which would see an empty currentFolder as a first showing and
    // restore the last folder and image over the dropped one.
    currentFolder = file.getParentDirectory().getFullPathName();
    processor.setLibraryFolder (currentFolder);
    openImage (file);
    showLibrary();
}

void LibraryPanel::closeLibrary()
{
    processor.stopAudition();
    // Hiding alone hands the focus to the panel's first focusable child.
    if (hasKeyboardFocus (true))
        giveFocusBack (focusBeforeShowing);
    // Hidden last: the focus test above must run while a child can still hold the focus. If the
    // focus is elsewhere, it is left there.
    setVisible (false);
}

// The same keycap enters and leaves its list. Pressing RECENT in the recent list goes back to the
// opened image or folder, while pressing FAVS there switches straight to the favourites.
void LibraryPanel::toggleListMode (Mode listMode)
{
    if (mode == listMode)
        mode = openedImage ? Mode::areas : Mode::folder;
    else
        mode = listMode;

    rebuildBrowser();
}

// Works out every state from scratch, so it can be called after any change. It reads the selection
// and the memory at that moment, so call it once they have settled.
void LibraryPanel::updateButtons()
{
    const bool disk = diskMemory != nullptr;
    const bool tones = showTones;
    const bool memory = processor.getMemory() != nullptr;

    orvane::LibraryEntry selected;
    // The selected entry is looked at only if getSelectedEntry filled it in; a row without a disk
    // leaves FAV +/- unlit.
    const bool favourite = getSelectedEntry (selected) && settings->isFavourite (selected);

    const struct
    {
        Keycap& key;
        bool enabled;
        bool lit;
    } states[] = {
        { patchKey, true, ! tones },
        { toneKey, true, tones },
        { loadSetKey, disk, false },
        { loadBlockKey, disk, false },
        { loadPatchKey, disk && ! tones, false },
        { toneAKey, disk && tones, false },
        { toneBKey, disk && tones, false },
        { deletePatchKey, memory && ! tones, false },
        { deleteToneKey, memory && tones, false },
        { memoKey, memory, false },
        { searchKey, true, mode == Mode::search },
        { favouritesKey, true, mode == Mode::favourites },
        { recentKey, true, mode == Mode::recent },
        { favouriteKey, true, favourite },
        { auditionKey, disk, auditionKey.getToggleState() },
        { upKey, true, false },
        { openKey, true, false },
        { homeKey, true, false },
        { folderKey, true, false },
        { newKey, true, false },
        { saveDiskKey, true, false },
        { closeKey, true, false },
    };

    for (const auto& state : states)
    {
        state.key.setEnabled (state.enabled);
        // Without notification, as otherwise setting an LED could run the key's click handler and
        // come back into this method.
        state.key.setToggleState (state.lit, juce::dontSendNotification);
    }

    // Once, where the musician sees it: where the unreadable settings file went.
    if (isVisible())
        if (const auto notice = settings->takeNotice(); notice.isNotEmpty())
            statusMessage = notice;

    // Follows the notice, which replaces statusMessage when there is one.
    statusLcd.setLines (statusMessage, getHint());
    browserList.refresh();
    diskList.refresh();
    memoryList.refresh();
    repaint();
}

// The first case that applies wins: unsaved settings, then no disk, then a running audition, then
// the loading steps for the current pane.
juce::String LibraryPanel::getHint() const
{
    // Until a save succeeds again: what the library shows is no longer what a restart would read.
    if (const auto notSaved = settings->whatIsNotSaved(); notSaved.isNotEmpty())
        return notSaved;

    if (diskMemory == nullptr)
        return "SELECT A DISK, OR DOUBLE-CLICK A FOLDER OR CD/HD IMAGE";

    // Asks the processor and not the AUDITION keycap, whose LED can be lit while nothing is being
    // auditioned.
    if (processor.isAuditioning())
        return showTones ? "AUDITION: THE KEYBOARD PLAYS THE SELECTED DISK TONE (NOT LOADED)"
                         : "AUDITION: THE KEYBOARD PLAYS THE SELECTED DISK PATCH (NOT LOADED)";

    return showTones ? "PICK A DISK TONE AND A MEMORY TONE, THEN TONE > A OR TONE > B"
                     : "PICK A DISK PATCH AND A MEMORY PATCH, THEN LOAD PATCH";
}

void LibraryPanel::setStatus (const juce::String& text)
{
    // Kept as well as shown, because updateButtons writes statusMessage to the display again on
    // each refresh.
    statusMessage = text;
    statusLcd.setLines (text, getHint());
}
} // namespace ui
