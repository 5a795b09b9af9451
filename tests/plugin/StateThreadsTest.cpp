// Hosts save and restore an instance's state on threads of their own (autosave, undo snapshots,
// background project loads) while the message thread loads disks and paints the panel. Built into
// the address-sanitized plug-in tests and the thread-sanitized race tests.

#include "support/LcdTextReader.h"
#include "support/MemoryImageBuilder.h"
#include "support/RunOrGiveUp.h"
#include "support/WorkerThread.h"
#include "ui/OrvanePlayerEditor.h"
#include "ui/PanelRig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>

namespace
{
using orvane::test::MemoryImageBuilder;

/** A disk whose patches are all named after it. */
std::vector<uint8_t> stateThreadsDisk (const std::string& name, double period)
{
    // The sixteen patches share tone 0 and one name, so reading the name of any single patch tells
    // which disk an image came from.
    MemoryImageBuilder b;
    b.tone (0).blocks (0, 0, 1).sine (period);
    for (int p = 0; p < 16; ++p)
        b.patch (p).name (name).mapA (0);
    return b.build();
}

// The worker takes sixty saves while this thread swaps the two disks. The states are judged only
// after the worker has stopped, by restoring them one after another, so a state that paired one
// disk's name with the other's image shows up there.
TEST (StateThreads, SavesFromAWorkerWhileDisksLoadAreEachOneDisk)
{
    orvane::test::ProcessorHarness h;
    const auto diskA = stateThreadsDisk ("A", 64.0), diskB = stateThreadsDisk ("B", 32.0);
    // Disk A has to be in before the worker starts: a state saved with no disk loaded could
    // restore to a null memory and fail the check below.
    ASSERT_TRUE (h.processor.loadImageBytes (diskA, "A", "/disks/A.img"));

    constexpr int saveCount = 60;
    // The blocks are made up front. The worker fills them, and this thread reads them only after
    // the worker is stopped, so the vector itself needs no lock.
    std::vector<juce::MemoryBlock> saves (saveCount);
    std::atomic<int> saved { 0 };
    orvane::test::WorkerThread host (
        [&] (const std::atomic<bool>& stop)
        {
            for (auto& state : saves)
            {
                if (stop)
                    return;
                h.processor.getStateInformation (state);
                // Counted after the save has returned, so once the loop below sees sixty, the last
                // block is complete.
                ++saved;
            }
        });

    for (int round = 0; saved < saveCount; ++round)
    {
        // Round 0 picks B because A is already in; round 1 goes back to A, so each load really
        // changes the disk.
        const bool a = round % 2 != 0;
        ASSERT_TRUE (
            h.processor.loadImageBytes (a ? diskA : diskB, a ? "A" : "B", a ? "/disks/A.img" : "/disks/B.img"));
        h.processor.dispatchPendingMessages();
    }
    host.stop();

    // The disk each state names is the disk its image holds, as a restore shows them.
    OrvanePlayerProcessor restored;
    for (const auto& state : saves)
    {
        // One processor takes the states in turn, so each restore must replace the name, path and
        // image left by the one before.
        restored.setStateInformation (state.getData(), (int) state.getSize());
        const auto memory = restored.getMemory();
        ASSERT_NE (memory, nullptr);
        // The name comes from the state's own record and the patch name from the image. The
        // pointer difference in the message is the index of the save that failed.
        ASSERT_EQ (restored.getMemoryName(), juce::String (memory->patches[0].name))
            << "save " << (&state - saves.data());
        // Name "B" must come with "/disks/B.img", so the path is held to the same disk as the
        // name.
        EXPECT_EQ (restored.getMemoryPath(), "/disks/" + restored.getMemoryName() + ".img");
    }
}

TEST (StateThreads, RestoresFromAWorkerWhileThePanelPaints)
{
    orvane::test::PanelRig rig;
    juce::MemoryBlock states[2];
    for (int k = 0; k < 2; ++k)
    {
        // B is installed last, so it is in place when the worker begins with states[0], which
        // holds A; already the first restore changes the disk.
        rig.install (stateThreadsDisk (k == 0 ? "A" : "B", k == 0 ? 64.0 : 32.0), k == 0 ? "A" : "B");
        rig.h.processor.getStateInformation (states[k]);
    }

    std::atomic<int> restores { 0 };
    orvane::test::WorkerThread host (
        [&] (const std::atomic<bool>& stop)
        {
            // Only this thread changes the counter, and only after a restore returns, so both
            // index expressions pick the same state for the data and its size.
            for (; restores < 100 && ! stop; ++restores)
                rig.h.processor.setStateInformation (states[restores % 2].getData(),
                                                     (int) states[restores % 2].getSize());
        });

    juce::Image image (juce::Image::ARGB, rig.panel.getWidth(), rig.panel.getHeight(), true);
    while (restores < 100)
    {
        // Changes are delivered and the panel is ticked before each paint, so that the restores
        // made meanwhile can reach the frame being checked.
        rig.deliverChanges();
        rig.tick();
        juce::Graphics g (image);
        // Draws the panel and its children into the image at once, without a window, so the LCD
        // can be read on the next lines.
        rig.panel.paintEntireComponent (g, false);

        // Each disk's patches carry its name: a frame shows one disk's name over its own patch.
        const auto& lcd = rig.panel.mainLcd.getCanvas();
        // With disk B shown, the name reads "B" and the patch row must read "P01 B"; a frame that
        // mixed the disks would give "P01 A" there.
        ASSERT_EQ (LcdTextReader (lcd, true, 2).readRow (2, 14), "P01 " + LcdTextReader (lcd).read (2, 2, 1));
    }
    host.stop();

    // The hundredth restore has index 99 and takes states[1]. Its changes may still be waiting, so
    // they are delivered before the final check.
    rig.deliverChanges();
    const auto memory = rig.h.processor.getMemory();
    ASSERT_NE (memory, nullptr);
    EXPECT_EQ (rig.h.processor.getMemoryName(), juce::String (memory->patches[0].name));
}

/** The library folder and the editor scale a saved state holds. */
std::pair<juce::String, double> savedFolderAndScale (const juce::MemoryBlock& state)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    // Data that is no binary XML gives an empty folder and a scale of 0. Neither is among the
    // values the test accepts, so such a save fails the checks instead of crashing them.
    if (xml == nullptr)
        return {};
    return { xml->getStringAttribute ("libraryFolder"), xml->getDoubleAttribute ("editorScale") };
}

// Folder and scale each have two writers: the library and the editor here, the restored states on
// the worker. A save may hold either writer's value, but nothing outside the two lists.
TEST (StateThreads, TheLibraryAndTheEditorWriteWhileAWorkerSavesAndRestores)
{
    const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("folders", "");
    juce::StringArray folders;
    for (int i = 0; i < 4; ++i)
    {
        const auto folder = root.getChildFile ("folder " + juce::String (i));
        ASSERT_TRUE (folder.createDirectory());
        folders.add (folder.getFullPathName());
    }
    // These values are exact in binary, so they survive the trip through a double attribute and
    // back and can be compared with ==.
    const float scales[] = { 1.0f, 1.25f, 1.5f, 2.0f };

    orvane::test::ProcessorHarness h;
    ASSERT_TRUE (h.processor.loadImageBytes (stateThreadsDisk ("A", 64.0), "A", folders[0] + "/A.img"));
    // The states the worker restores name the folders and scales the library and editor set;
    // the gone folder sends the library to the default browse folder.
    juce::MemoryBlock states[2];
    for (int k = 0; k < 2; ++k)
    {
        // states[0] holds folder 3 with scale 2.0, states[1] the gone folder with scale 1.5.
        h.processor.setLibraryFolder (k == 0 ? folders[3] : root.getChildFile ("gone").getFullPathName());
        h.processor.setEditorScale (scales[3 - k]);
        h.processor.getStateInformation (states[k]);
    }
    // Added so that a save holding the gone folder is accepted; the loop below picks only folders
    // 0 to 2 and never enters it.
    folders.add (root.getChildFile ("gone").getFullPathName());

    h.processor.setEditorScale (1.0f); // an editor that opens larger keeps its scale until shown on screen
    OrvanePlayerEditor editor (h.processor);
    auto& library = editor.panel.library;
    std::vector<juce::MemoryBlock> saves;
    orvane::test::WorkerThread host (
        [&] (const std::atomic<bool>& stop)
        {
            for (int round = 0; ! stop; ++round)
            {
                // Even rounds save and odd rounds restore: round 1 takes states[0], round 3
                // states[1], round 5 states[0] again.
                if (round % 2 == 0)
                    h.processor.getStateInformation (saves.emplace_back());
                else
                    h.processor.setStateInformation (states[round / 2 % 2].getData(),
                                                     (int) states[round / 2 % 2].getSize());
            }
        });

    for (int round = 0; round < 200; ++round)
    {
        library.enterFolder (juce::File (folders[round % 3]));
        if (round % 10 == 0)
        {
            library.showLibrary();
            library.closeLibrary();
        }
        // The result is dropped; the call is here to read on this thread while the worker
        // restores.
        juce::ignoreUnused (h.processor.getDefaultBrowseFolder());
        const auto scale = scales[round % 3];
        // Scale 1.25 asks for 1175 by 875 pixels.
        editor.setSize (juce::roundToInt (940 * scale), juce::roundToInt (700 * scale));
        h.processor.dispatchPendingMessages();
    }
    host.stop();

    // With no saves the loop below would pass without checking anything.
    ASSERT_FALSE (saves.empty());
    for (const auto& state : saves)
    {
        const auto [folder, scale] = savedFolderAndScale (state);
        EXPECT_TRUE (folders.contains (folder)) << folder;
        EXPECT_TRUE (std::find (std::begin (scales), std::end (scales), (float) scale) != std::end (scales)) << scale;
    }
    root.deleteRecursively();
}

TEST (ProgramThreads, TheLastProgramChangeWinsOverAHandBackUnderWay)
{
    orvane::test::ProcessorHarness h;
    ASSERT_TRUE (h.processor.installImage (orvane::test::pitchedPatchDisk(), "PITCHED", {}));
    const auto programChange = [&h] (int patch)
    {
        juce::MidiBuffer midi;
        // JUCE counts the channel from 1 but the program from 0, so patch 5 here is 6 in the
        // "patch" parameter.
        midi.addEvent (juce::MidiMessage::programChange (1, patch), 0);
        h.block (midi);
    };

    // The audio thread chooses a program in every block while the message thread hands them back
    // without pause; after each run of eight, a note tells which patch plays.
    std::atomic<bool> done { false };
    std::atomic<int> last { 0 }, firstLost { -1 };
    orvane::test::WorkerThread audioThread (
        [&] (const std::atomic<bool>& stop)
        {
            for (int trial = 0; trial < 1000 && ! stop; ++trial)
            {
                // Trial 0 chooses 0, 3, 6, 9, 12, 15, 2, 5: no patch comes twice within a run, so
                // a hand-back of an earlier choice would be heard as a wrong patch.
                for (int i = 0; i < 8; ++i)
                    programChange (last = (trial * 5 + i * 3) % 16);
                // The second condition keeps the first failing trial; later ones don't overwrite
                // it.
                if (h.heardPatch() != last && firstLost < 0)
                    firstLost = trial;
            }
            done = true;
        });
    while (! done)
        h.processor.handleUpdateNowIfNeeded();
    audioThread.stop();
    EXPECT_EQ (firstLost, -1) << "the trial whose last program change was lost";

    // The last choice may have come after the loop's final pass, so anything still pending is
    // handed back before the parameter is read.
    h.processor.handleUpdateNowIfNeeded();
    EXPECT_EQ (h.parameterValue ("patch"), (float) (last + 1));
    EXPECT_EQ (h.heardPatch(), last);
}

/** A host that answers a parameter change only once a state it restores on another thread is in. */
struct RestoringHost : juce::AudioProcessorListener
{
    explicit RestoringHost (OrvanePlayerProcessor& p) : processor (p)
    {
        // The state holds a folder and nothing else, so the folder shows that the restore went
        // through, and the patch is expected to stay as chosen.
        juce::XmlElement root ("OrvanePlayerState");
        root.setAttribute ("libraryFolder", "/restored");
        juce::AudioProcessor::copyXmlToBinary (root, state);
    }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override
    {
        // The exchange lets only the first notification restore, so parameter changes that the
        // restore itself causes return at once instead of starting another.
        if (! restored.exchange (true))
            orvane::test::runOrGiveUp ([this]
                                       { processor.setStateInformation (state.getData(), (int) state.getSize()); });
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    OrvanePlayerProcessor& processor;
    juce::MemoryBlock state;
    std::atomic<bool> restored { false };
};

TEST (ProgramThreads, AHandBackTellsTheHostWithNoLockOfOursHeld)
{
    orvane::test::ProcessorHarness h;
    ASSERT_TRUE (h.processor.installImage (orvane::test::pitchedPatchDisk(), "PITCHED", {}));
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::programChange (1, 5), 0);
    h.block (midi);

    RestoringHost host (h.processor);
    h.processor.addListener (&host);
    // The listener is called inside this call. If a lock that the restore needs were held here,
    // the other thread could not finish while the callback waits for it.
    h.processor.handleUpdateNowIfNeeded();
    h.processor.removeListener (&host);

    EXPECT_TRUE (host.restored);
    // The flag above is set before the restore begins, so it is the folder that proves the restore
    // was completed.
    EXPECT_EQ (h.processor.getLibraryFolder(), "/restored");
    EXPECT_EQ (h.parameterValue ("patch"), 6.0f);
    EXPECT_EQ (h.heardPatch(), 5);
}
} // namespace
