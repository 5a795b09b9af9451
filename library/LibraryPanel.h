#pragma once

#include "diskimage/DiskImage.h"
#include "library/AppSettings.h"
#include "library/DiskIndex.h"
#include "library/LcdList.h"
#include "library/LibraryEntry.h"
#include "library/StatusLcd.h"
#include "memory/MemoryOperations.h"
#include "memory/SoundMemory.h"
#include "ui/Keycap.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

class OrvanePlayerProcessor;

namespace ui
{
/** The disk library overlay over the panel's upper part: the BROWSER, DISK and
    MEMORY lists, a status line, a search box and 22 keycaps. Built hidden by
    the panel; shown by LIBRARY or a dropped volume image. Message thread only. */
class LibraryPanel : public juce::Component,
                     public juce::FileDragAndDropTarget,
                     public juce::ChangeListener,
                     public juce::Timer
{
public:
    enum class RowType
    {
        back = 0,
        folder = 1,
        imageFile = 2,
        leaveImage = 3,
        volumeHeading = 4,
        area = 5,
        savedDisk = 6,
        searchHit = 7,
        message = 8
    };

    enum class Mode
    {
        folder = 0,
        areas = 1, // lists the same as folder; set while a volume image is opened
        favourites = 2,
        recent = 3,
        search = 4
    };

    struct BrowserRow
    {
        RowType type = RowType::message;
        juce::String path;
        int index = -1; // area index of an area row, volume of a saved disk or search hit
        juce::String text;
        orvane::DiskIndex::HitKind kind = orvane::DiskIndex::HitKind::volume; // search hits
        int slot = -1;                                                        // a search hit's patch or tone
        juce::String name; // label of a saved disk or of a search hit's volume
    };

    LibraryPanel (OrvanePlayerProcessor& processor, juce::Image& background);
    ~LibraryPanel() override;

    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    void timerCallback() override;

    // The frame: showing, hiding, keycap states and the status line.
    void showLibrary();
    /** Opens a hard-disk, ZIP or CD-ROM image dropped on the panel. */
    void openDroppedImage (const juce::File& file);
    void closeLibrary();
    void toggleListMode (Mode listMode); // favourites or recent
    /** Every keycap's enabled and LED state, the status line, and repaints. */
    void updateButtons();
    juce::String getHint() const;
    /** Status line 1; the text is shown as given. */
    void setStatus (const juce::String& text);

    // Favourites.
    void toggleFavourite();
    /** Favourites as entries compare: upper-case path and volume. */
    using FavouriteKeys = std::set<std::pair<juce::String, int>>;
    /** The label fitted to 23 characters plus " *" when {imagePath, volume} is among the
        favourites, else the label; the caller reads the favourites once for all its rows. */
    static juce::String withFavouriteMark (const juce::String& label, const juce::String& imagePath, int volume,
                                           const FavouriteKeys& favourites);

    // The browser.
    void rebuildBrowser();
    void drawBrowserHeader (LcdCanvas& canvas);
    void enterFolder (const juce::File& folder); // an empty path is the drive list
    void goUp();
    void goHome();
    void chooseFolder();
    void openImage (const juce::File& file);
    void browserRowSelected (int row);
    void browserRowActivated (int row);
    bool getSelectedEntry (orvane::LibraryEntry& entry) const;
    /** True when the entry's disk is now shown; a failure keeps the DISK pane as it was. */
    bool openEntry (const orvane::LibraryEntry& entry);
    /** True when the area decoded and is now shown; a failure clears the DISK pane. */
    bool showDisk (const orvane::DiskImage& image, int area, const juce::String& name);

    // The DISK and MEMORY panes and the audition.
    void drawDiskHeader (LcdCanvas& canvas);
    void drawMemoryHeader (LcdCanvas& canvas);
    void setShowTones (bool tones);
    void updateAudition();

    // Memory operations.
    void loadDisk (bool block);
    void performLoadDisk (bool block);
    void loadPatch();
    void loadTone (int bank);
    void deleteSelected (bool patch);
    void clearMemory();
    void editMemo();
    void showSaveDiskNotice();
    void confirm (const juce::String& title, const juce::String& message, std::function<void()> onOk);
    static orvane::memory::Operation loadBlockEdit (const std::vector<uint8_t>& disk);
    static orvane::memory::Operation loadPatchEdit (const std::vector<uint8_t>& disk, int source, int target);
    static orvane::memory::Operation loadToneEdit (const std::vector<uint8_t>& disk, int source, int target, int bank);
    static orvane::memory::Operation deleteEdit (bool patch, int slot);
    static orvane::memory::Operation setMemoEdit (const juce::String& text);

    // Search.
    void startSearch();

    // Row text helpers. Counts and cuts are in characters, not UTF-8 bytes; the
    // first n characters of a text are ui::firstChars, shared with the screens.

    /** "CD" for iso, nrg and bin files, "HFE" for hfe, empty for a file no
        bigger than a floppy image can be, else "HD". */
    static juce::String imageTag (const juce::File& file);
    /** Runs of spaces become one; leading and trailing spaces vanish. */
    static juce::String squeezeSpaces (const juce::String& text);
    /** One decimal and "S": 1.5 gives "1.5S". */
    static juce::String formatSeconds (double seconds);
    /** Left-padded with "0" to at least 2 characters. */
    static juce::String twoDigits (int n);
    /** The first n characters, right-padded with spaces to exactly n. */
    static juce::String fitText (const juce::String& text, int n);
    /** A full-width inverted line: lights rows y - 1 to y + 7 over columns 0
        to width - 1, then draws text unlit at (1, y). */
    static void drawInvertedLine (LcdCanvas& canvas, int y, int width, const juce::String& text);

    OrvanePlayerProcessor& processor;
    juce::Image& background;                      // the panel's texture, owned by the panel
    juce::String currentFolder;                   // empty: the drive list
    std::optional<orvane::DiskImage> openedImage; // the volume image whose areas are listed
    std::vector<BrowserRow> rows;
    Mode mode = Mode::folder;
    std::shared_ptr<orvane::AppSettings> settings;
    std::shared_ptr<orvane::DiskIndex> diskIndex;
    juce::TextEditor searchBox;
    juce::String searchText;       // trimmed query of the running search
    int searchCountdown = 0;       // timer ticks before a typed query starts a search
    int positionSaveCountdown = 0; // timer ticks before the browser position is written
    // Half a second after the last area step: a held arrow key writes the file once.
    static constexpr int positionSaveDelayTicks = 4;
    std::vector<uint8_t> diskBytes;                          // memory image of the disk the DISK pane shows
    std::unique_ptr<orvane::memory::SoundMemory> diskMemory; // null: no disk shown
    juce::String diskName;
    juce::String diskImagePath;
    juce::String diskMachineType;     // when the disk's own header does not name it (DiskImage::areaMachineType)
    orvane::LibraryEntry currentDisk; // what loads add to "recent"
    bool showTones = false;
    juce::String statusMessage; // status line 1
    LcdList browserList { 156, 2.0f };
    LcdList diskList { 144, 2.0f };
    LcdList memoryList { 124, 2.0f };
    StatusLcd statusLcd { 440, 20, 2.0f };
    Keycap upKey { "UP", false };
    Keycap openKey { "OPEN", false };
    Keycap homeKey { "HOME", false };
    Keycap folderKey { "FOLDER", false };
    Keycap patchKey { "PATCH", true };
    Keycap toneKey { "TONE", true };
    Keycap loadSetKey { "LOAD SET", false };
    Keycap loadBlockKey { "LOAD BLOCK", false };
    Keycap loadPatchKey { "LOAD PATCH", false };
    Keycap toneAKey { "TONE > A", false };
    Keycap toneBKey { "TONE > B", false };
    Keycap deletePatchKey { "DEL P", false };
    Keycap deleteToneKey { "DEL T", false };
    Keycap newKey { "NEW", false };
    Keycap memoKey { "MEMO", false };
    Keycap saveDiskKey { "SAVE DISK (SOON)", false };
    Keycap closeKey { "CLOSE", false };
    Keycap searchKey { "SEARCH", true };
    Keycap favouritesKey { "FAVS", true };
    Keycap recentKey { "RECENT", true };
    Keycap favouriteKey { "FAV +/-", true };
    Keycap auditionKey { "AUDITION", true };
    std::unique_ptr<juce::FileChooser> folderChooser;                     // the FOLDER keycap's; null until first used
    std::vector<juce::Component::SafePointer<juce::AlertWindow>> dialogs; // the questions and windows opened
    // The disk of the row whose select step showed the DISK pane's disk; empty when
    // the pane shows none or a disk no row's select step showed.
    std::optional<orvane::LibraryEntry> shownRowDisk;
    // Where the keyboard focus was when the overlay showed; closing gives it back.
    juce::Component::SafePointer<juce::Component> focusBeforeShowing;

private:
    std::array<Keycap*, 22> keycaps(); // in member order
    /** Shows the window modally and asynchronously; it deletes itself when dismissed.
        onResult gets the button's result, only while the overlay lives. */
    void showDialog (juce::AlertWindow* window, std::function<void (int result)> onResult);

    /** The disk a row stands for ({path, volume, label}), or nothing. */
    std::optional<orvane::LibraryEntry> rowDisk (int row) const;
    /** The row's select step; true when it showed the row's disk. */
    bool selectRow (int row);
    /** Loads the row's disk only: runs its select step first unless its disk is shown. */
    void loadRowDisk (int row);
    void leaveListMode();
    void closeImage();
    FavouriteKeys readFavouriteKeys() const;
    void addSearchRows();
    /** Search mode after the index changed: new rows, the selection kept where it fits. */
    void showIndexChange();

    bool indexWasScanning = false; // at the last timer tick or search rebuild
    bool indexWasLoading = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LibraryPanel)
};

// Row building that needs no overlay.

/** A DISK pane row: a patch with the tones and seconds of wave it needs, or a tone with its bank and length. */
juce::String diskRowText (const orvane::memory::SoundMemory& disk, bool tones, int row);
/** A MEMORY pane row; with no memory every row reads unused. */
juce::String memoryRowText (const orvane::memory::SoundMemory* memory, bool tones, int row);
/** A folder's rows: the way up, its visible sub-folders, then its disk images with their tags and favourite marks. */
std::vector<LibraryPanel::BrowserRow> folderRows (const juce::File& folder,
                                                  const LibraryPanel::FavouriteKeys& favourites);
/** An opened volume image's rows: the way out, areas of no volume, then each named volume's heading and areas. */
std::vector<LibraryPanel::BrowserRow> imageRows (const orvane::DiskImage& image,
                                                 const LibraryPanel::FavouriteKeys& favourites);
/** A search hit's row: its kind's letter, its name fitted to 12 characters, then the label of its disk. */
LibraryPanel::BrowserRow searchHitRow (const orvane::DiskIndex::Hit& hit);
} // namespace ui
