// ui::LibraryPanel's memory operations: loads, deletes, NEW and MEMO, and the dialogs they ask with.
#include "library/LibraryPanel.h"

#include "plugin/OrvanePlayerProcessor.h"

#include <algorithm>

namespace ui
{
namespace
{
// Must differ from 0, the value the Cancel buttons return.
constexpr int okResult = 1;
constexpr int memoLength = 60; // characters
} // namespace

// Loads the shown disk as a block or as a whole set. Unmodified memory is replaced at once;
// otherwise the method returns while the question is still open, and the load runs only from its
// OK.
void LibraryPanel::loadDisk (bool block)
{
    if (diskMemory == nullptr)
        return;

    if (! processor.isModified())
    {
        performLoadDisk (block);
        return;
    }

    confirm ("Replace memory?", "Memory has been changed since it was loaded. Load the whole disk anyway?",
             [this, block] { performLoadDisk (block); });
}

// A block load is an edit applied to the current memory image, while a set load hands the disk's
// bytes to installImage. A refused set load isn't added to the recent disks.
void LibraryPanel::performLoadDisk (bool block)
{
    const auto name = diskName.toUpperCase();

    if (block)
    {
        const auto result = processor.applyMemoryEdit (loadBlockEdit (diskBytes), diskName, true);
        setStatus ("LOAD BLOCK " + name + ": " + result.message);
        settings->addRecent (currentDisk);
    }
    else if (processor.installImage (diskBytes, diskName, diskImagePath))
    {
        setStatus ("LOAD SET " + name + ": COMPLETE");
        settings->addRecent (currentDisk);
    }
    else
    {
        // The processor's status holds the disk's name and why it was refused.
        setStatus ("LOAD SET " + processor.getStatus().toUpperCase());
    }

    updateButtons();
}

// Copies the patch selected in the disk list to the slot selected in the memory list. Slots count
// from 0 and the status counts from 1, so slot 4 is reported as patch 5.
void LibraryPanel::loadPatch()
{
    const int source = diskList.selectedRow;
    const int target = memoryList.selectedRow;
    if (diskMemory == nullptr || source < 0 || target < 0)
    {
        setStatus ("SELECT A DISK PATCH AND A MEMORY PATCH");
        return;
    }

    const auto result = processor.applyMemoryEdit (loadPatchEdit (diskBytes, source, target), {}, false);
    setStatus ("LOAD P" + twoDigits (source + 1) + " > P" + twoDigits (target + 1) + ": " + result.message);

    if (result.ok)
    {
        settings->addRecent (currentDisk);

        // On to the next unused patch, so several disk patches load one after another.
        if (const auto memory = processor.getMemory())
        {
            const auto& patches = memory->patches;
            // Searches upwards from the target without wrapping round. If slot 3 was the target
            // and slot 4 is used, slot 5 is selected if unused; with no unused slot above, the
            // selection stays.
            for (int patch = target + 1; patch < (int) patches.size(); ++patch)
                if (! patches[(size_t) patch].used)
                {
                    memoryList.setSelectedRow (patch, true);
                    break;
                }
        }
    }

    updateButtons();
}

// bank 1 is reported as B and any other value as A. Unlike loadPatch, the memory selection stays
// on the target.
void LibraryPanel::loadTone (int bank)
{
    const int source = diskList.selectedRow;
    const int target = memoryList.selectedRow;
    if (diskMemory == nullptr || source < 0 || target < 0)
    {
        setStatus ("SELECT A DISK TONE AND A MEMORY TONE");
        return;
    }

    const auto result = processor.applyMemoryEdit (loadToneEdit (diskBytes, source, target, bank), {}, false);
    setStatus ("LOAD T" + twoDigits (source + 1) + " > T" + twoDigits (target + 1) + (bank == 1 ? " (B): " : " (A): ")
               + result.message);

    if (result.ok)
        settings->addRecent (currentDisk);

    updateButtons();
}

void LibraryPanel::deleteSelected (bool patch)
{
    const int slot = memoryList.selectedRow;
    if (slot < 0)
        return;

    const auto label = (patch ? "P" : "T") + twoDigits (slot + 1);
    const auto message = patch ? "Delete memory patch " + label + " and the tones only it uses?"
                               : "Delete memory tone " + label + " and free its wave memory?";

    // patch and slot are captured by value, so the deletion applies to the item named in the
    // question even if the selection has changed by the time the answer arrives.
    confirm ("Delete " + label + "?", message,
             [this, patch, slot]
             {
                 setStatus (processor.applyMemoryEdit (deleteEdit (patch, slot), {}, false).message);
                 updateButtons();
             });
}

void LibraryPanel::clearMemory()
{
    // One lambda serves both paths. It holds only this, so the copy kept by the dialog doesn't
    // depend on the locals of this method.
    auto clear = [this]
    {
        processor.newMemory();
        setStatus ("MEMORY CLEARED");
        updateButtons();
    };

    if (processor.isModified())
        confirm ("Clear memory?", "Memory has been changed since it was loaded. Clear it anyway?", clear);
    else
        clear();
}

void LibraryPanel::editMemo()
{
    auto* window = new juce::AlertWindow ("Sound Memo",
                                          "The disk label saved with the sound data (up to 60 characters).",
                                          juce::MessageBoxIconType::NoIcon, this);
    window->addTextEditor ("memo", orvane::memory::getMemo (processor.copyImageBytes()), {}, false);
    window->getTextEditor ("memo")->setInputRestrictions (memoLength);
    window->addButton ("OK", okResult, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    // The answer arrives after editMemo has returned. JUCE runs this callback before it deletes
    // the dismissed window, so the text can still be read from the editor.
    showDialog (window,
                [this, memoWindow = juce::Component::SafePointer<juce::AlertWindow> (window)] (int result)
                {
                    if (result != okResult)
                        return;

                    const auto text = memoWindow != nullptr ? memoWindow->getTextEditorContents ("memo")
                                                            : juce::String();
                    processor.applyMemoryEdit (setMemoEdit (text), {}, false);
                    setStatus ("MEMO: " + text.toUpperCase());
                    updateButtons();
                });
}

void LibraryPanel::showSaveDiskNotice()
{
    auto* window = new juce::AlertWindow ("Save Disk: coming soon",
                                          "Saving memory as a floppy image for a real W-30 is coming in a future "
                                          "update, once it has been fully tested on the hardware.\n\n"
                                          "Your work is kept in your DAW project in the meantime.",
                                          juce::MessageBoxIconType::InfoIcon, this);
    window->addButton ("OK", 0, juce::KeyPress (juce::KeyPress::escapeKey), juce::KeyPress (juce::KeyPress::returnKey));
    // Nothing follows the answer, so no callback is passed; showDialog checks for an empty one.
    showDialog (window, {});

    setStatus ("SAVE DISK: COMING SOON");
}

// Returns before the user has answered. Whatever depends on the answer belongs in onOk, which must
// capture by value because the caller's locals are gone by then.
void LibraryPanel::confirm (const juce::String& title, const juce::String& message, std::function<void()> onOk)
{
    auto* window = new juce::AlertWindow (title, message, juce::MessageBoxIconType::QuestionIcon, this);
    window->addButton ("OK", okResult, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    showDialog (window,
                [onOk = std::move (onOk)] (int result)
                {
                    if (result == okResult)
                        onOk();
                });
}

// The common path for the dialogs here: it records the window in dialogs, shows it without
// blocking, and passes the button's value to onResult.
void LibraryPanel::showDialog (juce::AlertWindow* window, std::function<void (int result)> onResult)
{
    // Entries that have become null are dropped first, so the list doesn't grow with each dialog
    // shown.
    dialogs.erase (std::remove (dialogs.begin(), dialogs.end(), nullptr), dialogs.end());
    dialogs.emplace_back (window);

    // The overlay's destructor closes the window, but JUCE still delivers its answer afterwards.
    // A closed window leaves the focus nowhere: it goes back to where it was, before the
    // answer runs, so an answer that opens another dialog hands that one the focus.
    const juce::Component::SafePointer<juce::Component> focused (juce::Component::getCurrentlyFocusedComponent());
    // The last argument makes JUCE delete the window once it is dismissed, so the methods that
    // create one with new must not delete it.
    window->enterModalState (true,
                             juce::ModalCallbackFunction::create (
                                 [overlay = juce::Component::SafePointer<LibraryPanel> (this), focused,
                                  onResult = std::move (onResult)] (int result)
                                 {
                                     // The callers' lambdas hold a plain this, so onResult must
                                     // not run once the panel is gone.
                                     if (overlay == nullptr)
                                         return;
                                     giveFocusBack (focused);
                                     if (onResult != nullptr)
                                         onResult (result);
                                 }),
                             true);
}

// Like the other edit makers below, returns an operation that owns copies of its arguments. The
// disk's bytes are copied too, so the operation doesn't depend on what the pane shows when it
// runs. The image is changed in place and the Result says how it went.
orvane::memory::Operation LibraryPanel::loadBlockEdit (const std::vector<uint8_t>& disk)
{
    return [disk] (std::vector<uint8_t>& image) { return orvane::memory::loadBlock (image, disk); };
}

orvane::memory::Operation LibraryPanel::loadPatchEdit (const std::vector<uint8_t>& disk, int source, int target)
{
    return [disk, source, target] (std::vector<uint8_t>& image)
    { return orvane::memory::loadPatch (image, disk, source, target); };
}

orvane::memory::Operation LibraryPanel::loadToneEdit (const std::vector<uint8_t>& disk, int source, int target,
                                                      int bank)
{
    return [disk, source, target, bank] (std::vector<uint8_t>& image)
    { return orvane::memory::loadTone (image, disk, source, target, bank); };
}

// One operation covers both kinds; slot counts patches or tones depending on patch.
orvane::memory::Operation LibraryPanel::deleteEdit (bool patch, int slot)
{
    return [patch, slot] (std::vector<uint8_t>& image)
    { return patch ? orvane::memory::deletePatch (image, slot) : orvane::memory::deleteTone (image, slot); };
}

// The Result is made here, so a memo edit reports success with a fixed message.
orvane::memory::Operation LibraryPanel::setMemoEdit (const juce::String& text)
{
    return [text] (std::vector<uint8_t>& image)
    {
        orvane::memory::setMemo (image, text);
        return orvane::memory::Result { true, "MEMO SET" };
    };
}
} // namespace ui
