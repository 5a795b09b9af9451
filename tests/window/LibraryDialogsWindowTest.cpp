/*
 * Runs the library's dialogs as real alert windows: each test opens one through a key or a library
 * method, finds it as the current modal component, answers it and then checks the processor's
 * memory, its modified flag and the status line. ShownLibrary supplies the editor window and the
 * processor, and the processor outlives the editor so that late answers can be tested. Answers are
 * handled in the message loop, so the helpers that answer a dialog pump messages until its window
 * is deleted. A window pointer must not be used after that.
 */
#include "plugin/ProcessorHarness.h"
#include "support/LcdTextReader.h"
#include "support/LibraryDisks.h"
#include "support/MemoryImageBuilder.h"
#include "support/MessagePump.h"
#include "support/ShowOnDesktop.h"
#include "ui/OrvanePlayerEditor.h"

#include <gtest/gtest.h>

using orvane::test::MemoryImageBuilder;
using orvane::test::pumpMessagesUntil;

namespace
{
// A floppy image with one tone, one patch that maps it, and settings for part 0. The channel 3
// given there is what the LOAD SET test later reads back from the processor.
std::vector<uint8_t> diskImage()
{
    MemoryImageBuilder b;
    b.tone (0).blocks (0, 0, 2).sine (64.0);
    b.patch (0).name ("PAD").mapA (0);
    b.part (0, 3, 0, 100);
    return b.build();
}

/** Tones 1 to 6 present, P01 playing them, memo "MY MEMO". */
std::vector<uint8_t> memoryImage()
{
    MemoryImageBuilder b;
    b.memo ("MY MEMO");
    for (int t = 0; t < 6; ++t)
        b.tone (t).blocks (0, t, 1).sine (32.0);
    b.patch (0).name ("BASS").mapA (0).mapB (1);
    return b.build();
}

// Gives nullptr when nothing is modal and also when the modal component is something other than an
// alert window. Callers therefore check the result before using it.
juce::AlertWindow* openDialog()
{
    return dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
}

// Counts alert windows whether or not they are still modal, so it also notices a window that has
// lost its modal state but was left on the desktop.
int alertWindowsOnDesktop()
{
    int count = 0;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)) != nullptr)
            ++count;
    return count;
}

// Captions come in child order, so comparing the result with a list checks the order of the
// buttons as well as their texts.
juce::StringArray buttonsOf (juce::AlertWindow& window)
{
    juce::StringArray captions;
    for (auto* child : window.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            captions.add (button->getButtonText());
    return captions;
}

// Matches the caption exactly, including case, and returns nullptr if no text button has it.
juce::Button* buttonOf (juce::AlertWindow& window, const juce::String& caption)
{
    for (auto* child : window.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child);
            button != nullptr && button->getButtonText() == caption)
            return button;
    return nullptr;
}

/** Presses the dialog's button and runs the message loop until the answer is handled
    and the window gone. */
void click (juce::AlertWindow* window, const juce::String& caption)
{
    // A failed ASSERT in a helper returns from the helper only; the calling test goes on with its
    // next line.
    ASSERT_NE (window, nullptr);
    auto* button = buttonOf (*window, caption);
    ASSERT_NE (button, nullptr) << caption;
    // Becomes null when the window is deleted, which is what the wait below looks for. The raw
    // pointer would still hold the old address and could not tell.
    juce::Component::SafePointer<juce::AlertWindow> alive (window);
    // The click is posted as a message rather than carried out here, so nothing has happened until
    // the loop runs.
    button->triggerClick();
    EXPECT_TRUE (pumpMessagesUntil ([&alive] { return alive == nullptr; }));
}

/** Types the key into the dialog's window. */
void press (juce::AlertWindow* window, int keyCode)
{
    ASSERT_NE (window, nullptr);
    juce::Component::SafePointer<juce::AlertWindow> alive (window);
    ASSERT_NE (window->getPeer(), nullptr);
    // Goes in through the native window's peer, so the key takes the route of a real key press and
    // must be reported as used.
    EXPECT_TRUE (window->getPeer()->handleKeyPress (juce::KeyPress (keyCode)));
    EXPECT_TRUE (pumpMessagesUntil ([&alive] { return alive == nullptr; }));
}

/** An editor on the desktop with its library shown and a memory loaded. */
struct ShownLibrary
{
    // The library must be on the desktop before it is shown, since its dialogs and keyboard focus
    // need a real window.
    ShownLibrary()
    {
        editor = std::make_unique<OrvanePlayerEditor> (processor);
        orvane::test::showOnDesktop (*editor);
        library().showLibrary();
    }

    // Deletes the editor while the processor and the disk folder still exist, then runs the loop.
    // Left to the members' own destruction, the editor would go without this pumping, and pending
    // answers would be delivered during a later test.
    ~ShownLibrary()
    {
        editor = nullptr;
        orvane::test::pumpMessagesFor (50); // the answers JUCE still delivers to closed dialogs
    }

    // Refers into the editor, so it must not be called, nor an earlier result used, once the
    // editor has been reset.
    ui::LibraryPanel& library() { return editor->panel.library; }

    /** Shows a floppy image of that name through the browser. */
    void showDisk (const juce::String& name)
    {
        disks.write (name, diskImage());
        disks.show (library(), name);
        // Confirms that the disk was read; the load tests have nothing to load without it.
        ASSERT_NE (library().diskMemory, nullptr);
    }

    // Reads the status line as text. The LCD is painted into a scratch image first, which is
    // thrown away, and the characters are then recognised from the LCD's own canvas, starting at
    // 2, 2. The text comes back in capitals, as the expected strings show.
    juce::String status()
    {
        auto& lcd = library().statusLcd;
        juce::Image image (juce::Image::ARGB, lcd.getWidth(), lcd.getHeight(), true);
        juce::Graphics g (image);
        lcd.paintEntireComponent (g, false);
        return LcdTextReader (lcd.getCanvas()).readRow (2, 2);
    }

    static juce::Array<orvane::LibraryEntry> recent() { return orvane::AppSettings::getShared()->getRecent(); }

    /** Clicks a design point of the panel through the window, as the pointer would. */
    void clickPanel (juce::Point<float> designPoint)
    {
        const auto point = editor->getLocalPoint (&editor->panel, designPoint);
        // Two events at the same point make one click: the first with the left button down, the
        // second with no button.
        for (auto buttons : { juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), juce::ModifierKeys() })
            editor->getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, point, buttons,
                                                 juce::MouseInputSource::defaultPressure,
                                                 juce::MouseInputSource::defaultOrientation,
                                                 juce::Time::currentTimeMillis());
    }

    orvane::test::LibraryDisks disks;
    orvane::test::ProcessorHarness h;
    // Bound to the harness's processor, so the harness has to be declared above it. Members are
    // destroyed in reverse order, which also keeps the processor alive longer than the editor.
    OrvanePlayerProcessor& processor = h.processor;
    std::unique_ptr<OrvanePlayerEditor> editor;
};
} // namespace

TEST (LibraryDialogsWindow, LoadWithAModifiedMemoryAsksFirst)
{
    ShownLibrary shown;
    auto& lib = shown.library();
    shown.processor.installImage (memoryImage(), "OLD", {});
    shown.processor.setModified (true);
    shown.showDisk ("Strings.img");
    // A marker text: if it is still there after Escape, the cancelled load wrote no status.
    lib.setStatus ("BEFORE");
    const auto recentBefore = shown.recent();

    lib.loadSetKey.onClick();
    auto* question = openDialog();
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (question->getAlertType(), juce::MessageBoxIconType::QuestionIcon);
    EXPECT_EQ (question->getName(), "Replace memory?");
    // The description is the title, a full stop and a space, then the message. That is why a title
    // ending in a question mark gives "?." here.
    EXPECT_EQ (question->getDescription(),
               "Replace memory?. Memory has been changed since it was loaded. Load the whole disk anyway?");
    EXPECT_EQ (buttonsOf (*question), juce::StringArray ({ "OK", "Cancel" }));
    EXPECT_EQ (shown.processor.getMemoryName(), "OLD") << "nothing before the answer";

    // The window is deleted by the time this returns, so the question pointer is dead and the
    // second round asks openDialog() again.
    press (question, juce::KeyPress::escapeKey);
    EXPECT_EQ (shown.processor.getMemoryName(), "OLD");
    EXPECT_TRUE (shown.processor.isModified());
    EXPECT_EQ (shown.status(), "BEFORE");
    EXPECT_EQ (shown.recent(), recentBefore);

    lib.loadSetKey.onClick();
    click (openDialog(), "OK");
    EXPECT_EQ (shown.status(), "LOAD SET STRINGS.IMG: COMPLETE");
    EXPECT_EQ (shown.processor.getMemoryName(), "Strings.img");
    // Channel 3 comes from the part settings in diskImage(), so the whole set was loaded and not
    // just its sounds.
    EXPECT_EQ (shown.processor.getPart (0).channel.load(), 3);
    EXPECT_FALSE (shown.processor.isModified());
    ASSERT_FALSE (shown.recent().isEmpty());
    EXPECT_EQ (shown.recent().getFirst().path, shown.disks.folder.getChildFile ("Strings.img").getFullPathName());

    // LOAD BLOCK asks the same, and leaves the memory unmodified.
    shown.processor.setModified (true);
    shown.showDisk ("drums.img");
    lib.loadBlockKey.onClick();
    ASSERT_NE (openDialog(), nullptr);
    EXPECT_EQ (openDialog()->getName(), "Replace memory?");
    // Return answers OK, the counterpart of Escape above.
    press (openDialog(), juce::KeyPress::returnKey);
    EXPECT_EQ (shown.status(), "LOAD BLOCK DRUMS.IMG: COMPLETE");
    EXPECT_EQ (shown.processor.getMemoryName(), "drums.img");
    EXPECT_FALSE (shown.processor.isModified());
}

TEST (LibraryDialogsWindow, DeleteToneAsksAndDeletesTheSlotAskedAbout)
{
    ShownLibrary shown;
    auto& lib = shown.library();
    shown.processor.installImage (memoryImage(), "OLD", {});
    lib.setShowTones (true);
    // Rows count from 0 and tone names from 1, so row 4 is T05, stored as tones[4].
    lib.memoryList.setSelectedRow (4, true);

    lib.deleteToneKey.onClick();
    auto* question = openDialog();
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (question->getDescription(), "Delete T05?. Delete memory tone T05 and free its wave memory?");

    // The answer acts on what was asked, whatever is selected by then.
    lib.setShowTones (false);
    lib.memoryList.setSelectedRow (1, true);
    click (question, "OK");

    EXPECT_EQ (shown.status(), "DELETED T05");
    EXPECT_FALSE (shown.processor.getMemory()->tones[4].present);
    // Row 1 was selected when OK was pressed. Had the answer used the selection of that moment,
    // T05 would still be present.
    EXPECT_TRUE (shown.processor.getMemory()->tones[1].present);
    EXPECT_TRUE (shown.processor.getMemory()->patches[0].used);
    EXPECT_TRUE (shown.processor.isModified());
}

TEST (LibraryDialogsWindow, DeleteKeyWithNoMemoryAsksAndInstallsTheEditedBlankDisk)
{
    ShownLibrary shown;
    auto& lib = shown.library();
    // The precondition of the test: no image has been installed, so the delete has to create a
    // memory before it can change one.
    ASSERT_EQ (shown.processor.getMemory(), nullptr);
    lib.memoryList.setSelectedRow (0, true);

    EXPECT_TRUE (lib.memoryList.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey)));
    auto* question = openDialog();
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (question->getDescription(), "Delete P01?. Delete memory patch P01 and the tones only it uses?");
    click (question, "OK");

    // The new memory's P01 has no tones of its own to take along, hence the count of 0.
    EXPECT_EQ (shown.status(), "DELETED P01 AND 0 TONES");
    ASSERT_NE (shown.processor.getMemory(), nullptr);
    EXPECT_EQ (shown.processor.getMemoryName(), "NEW MEMORY");
}

TEST (LibraryDialogsWindow, MemoEditsTheMemoryMemo)
{
    ShownLibrary shown;
    auto& lib = shown.library();
    shown.processor.installImage (memoryImage(), "OLD", {});
    lib.setStatus ("BEFORE");
    // The image before the dialog opens, compared after Cancel to show that not a byte was
    // changed.
    const auto image = shown.processor.getMemory()->image;

    lib.memoKey.onClick();
    auto* window = openDialog();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "Sound Memo");
    EXPECT_EQ (window->getDescription(), "Sound Memo. The disk label saved with the sound data (up to 60 characters).");
    EXPECT_EQ (window->getAlertType(), juce::MessageBoxIconType::NoIcon);
    EXPECT_EQ (buttonsOf (*window), juce::StringArray ({ "OK", "Cancel" }));
    auto* field = window->getTextEditor ("memo");
    ASSERT_NE (field, nullptr);
    EXPECT_EQ (field->getText(), "MY MEMO");
    // The field is changed before Cancel, so a dialog that stored its text on any answer would
    // fail the comparison below.
    field->setText ("Changed");
    click (window, "Cancel");
    EXPECT_EQ (shown.processor.getMemory()->image, image);
    EXPECT_FALSE (shown.processor.isModified());
    EXPECT_EQ (shown.status(), "BEFORE");

    lib.memoKey.onClick();
    window = openDialog();
    ASSERT_NE (window, nullptr);
    field = window->getTextEditor ("memo");
    // With the old text selected, the insertion replaces it. 70 characters are inserted and 60
    // remain, so the limit is tested from an empty field.
    field->selectAll();
    field->insertTextAtCaret (juce::String::repeatedString ("x", 70));
    EXPECT_EQ (field->getText().length(), 60) << "input limited to the memo's length";
    field->setText ("Strings 1");
    click (window, "OK");

    EXPECT_EQ (shown.status(), "MEMO: STRINGS 1");
    const auto& memo = shown.processor.getMemory()->image;
    juce::String stored;
    // The memo's characters are looked up one by one through memoCharOffset() instead of being
    // read as one run of bytes.
    for (int i = 0; i < 60; ++i)
        stored << juce::String::charToString ((juce::juce_wchar) memo[(size_t) MemoryImageBuilder::memoCharOffset (i)]);
    // The stored memo has a fixed length of 60: "Strings 1" takes 9 characters and 51 spaces fill
    // the rest.
    EXPECT_EQ (stored, "Strings 1" + juce::String::repeatedString (" ", 51));
    EXPECT_TRUE (shown.processor.isModified());
    EXPECT_EQ (shown.processor.getMemoryName(), "OLD");
}

TEST (LibraryDialogsWindow, NewAsksOnlyWhenTheMemoryIsModified)
{
    ShownLibrary shown;
    auto& lib = shown.library();
    shown.processor.installImage (memoryImage(), "OLD", {});
    shown.processor.setModified (true);

    lib.newKey.onClick();
    auto* question = openDialog();
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (question->getDescription(),
               "Clear memory?. Memory has been changed since it was loaded. Clear it anyway?");
    EXPECT_EQ (shown.processor.getMemoryName(), "OLD");
    click (question, "OK");

    EXPECT_EQ (shown.status(), "MEMORY CLEARED");
    EXPECT_EQ (shown.processor.getMemoryName(), "NEW MEMORY");
    EXPECT_FALSE (shown.processor.isModified());

    // The memory is unmodified after the first clearing, so the same key now opens no question.
    lib.newKey.onClick();
    EXPECT_EQ (openDialog(), nullptr);
}

TEST (LibraryDialogsWindow, SaveDiskShowsANoticeAndChangesNothing)
{
    ShownLibrary shown;
    auto& lib = shown.library();
    shown.processor.installImage (memoryImage(), "OLD", {});
    const auto image = shown.processor.getMemory()->image;

    lib.saveDiskKey.onClick();
    auto* notice = openDialog();
    ASSERT_NE (notice, nullptr);
    EXPECT_EQ (notice->getAlertType(), juce::MessageBoxIconType::InfoIcon);
    EXPECT_EQ (notice->getDescription(),
               "Save Disk: coming soon. Saving memory as a floppy image for a real W-30 is coming in a future update, "
               "once it has been fully tested on the hardware.\n\nYour work is kept in your DAW project in the "
               "meantime.");
    EXPECT_EQ (buttonsOf (*notice), juce::StringArray ({ "OK" }));
    // The status is written while the notice is still open, not after it is answered.
    EXPECT_EQ (shown.status(), "SAVE DISK: COMING SOON");

    press (notice, juce::KeyPress::returnKey);
    EXPECT_EQ (shown.processor.getMemory()->image, image);
    EXPECT_FALSE (shown.processor.isModified());
}

TEST (LibraryDialogsWindow, ClosingTheEditorClosesItsDialogsAndTheirAnswersDoNothing)
{
    // Each entry holds a name for the failure trace and a function that opens one dialog directly
    // on the library.
    const struct
    {
        const char* name;
        std::function<void (ui::LibraryPanel&)> open;
    } dialogs[] = {
        { "LOAD SET", [] (ui::LibraryPanel& lib) { lib.loadDisk (false); } },
        { "DEL P", [] (ui::LibraryPanel& lib) { lib.deleteSelected (true); } },
        { "NEW", [] (ui::LibraryPanel& lib) { lib.clearMemory(); } },
        { "MEMO",
          [] (ui::LibraryPanel& lib)
          {
              lib.editMemo();
              // Text that differs from the stored memo, so an answer that still took effect would
              // alter the image and be noticed.
              openDialog()->getTextEditor ("memo")->setText ("AFTER THE EDITOR");
          } },
        { "SAVE DISK", [] (ui::LibraryPanel& lib) { lib.showSaveDiskNotice(); } },
    };

    // Each dialog runs twice: once left open when the editor goes, once with OK already given but
    // not yet delivered.
    for (const auto& dialog : dialogs)
        for (const bool answered : { false, true })
        {
            SCOPED_TRACE (juce::String (dialog.name) + (answered ? ", answered OK" : ", open"));
            {
                // Lives in a block of its own, so it is fully destroyed before the next editor is
                // put on the desktop.
                ShownLibrary shown;
                shown.processor.installImage (memoryImage(), "OLD", {});
                // LOAD SET and NEW ask only when the memory is modified. The disk shown and the
                // row selected below give LOAD SET and DEL P something to act on.
                shown.processor.setModified (true);
                shown.showDisk ("Gone.img");
                shown.library().memoryList.setSelectedRow (0, true);
                const auto image = shown.processor.getMemory()->image;
                const auto recentBefore = shown.recent();

                dialog.open (shown.library());
                auto* window = openDialog();
                ASSERT_NE (window, nullptr);
                if (answered)
                {
                    // OK pressed, as its button does: the answer is on its way when the host closes the editor.
                    window->exitModalState (buttonsOf (*window).size() == 1 ? 0 : 1);
                }

                // The checks on the next two lines come before any pumping: closing the editor
                // must remove its dialog at once, not at some later message.
                shown.editor = nullptr;
                EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
                EXPECT_EQ (alertWindowsOnDesktop(), 0);
                // Gives a late answer time to arrive while the processor still exists; the checks
                // below would show any change it made.
                orvane::test::pumpMessagesFor (100);

                EXPECT_EQ (shown.processor.getMemory()->image, image);
                EXPECT_EQ (shown.processor.getMemoryName(), "OLD");
                EXPECT_TRUE (shown.processor.isModified());
                EXPECT_EQ (shown.recent(), recentBefore);
            }

            // A new editor takes clicks: its LIBRARY keycap opens the library again.
            ShownLibrary next;
            // The constructor has already shown the library, so it is closed first; otherwise the
            // click would prove nothing.
            next.library().closeLibrary();
            next.clickPanel (next.editor->panel.libraryKey.getBounds().getCentre().toFloat());
            EXPECT_TRUE (pumpMessagesUntil ([&next] { return next.library().isVisible(); }));
        }
}
