// Hosts save and restore an instance's state on threads of their own (autosave, undo snapshots,
// background project loads) while the message thread loads disks and paints the panel. Built into
// the address-sanitized plug-in tests and the thread-sanitized race tests.

#include "support/MemoryImageBuilder.h"
#include "ui/PanelRig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
using orvane::test::MemoryImageBuilder;

/** A disk whose patches are all named after it. */
std::vector<uint8_t> stateThreadsDisk (const std::string& name, double period)
{
    MemoryImageBuilder b;
    b.tone (0).blocks (0, 0, 1).sine (period);
    for (int p = 0; p < 16; ++p)
        b.patch (p).name (name).mapA (0);
    return b.build();
}

TEST (StateThreads, SavesFromAWorkerWhileDisksLoadAreEachOneDisk)
{
    orvane::test::ProcessorHarness h;
    const auto diskA = stateThreadsDisk ("A", 64.0), diskB = stateThreadsDisk ("B", 32.0);
    ASSERT_TRUE (h.processor.loadImageBytes (diskA, "A", "/disks/A.img"));

    constexpr int saveCount = 60;
    std::vector<juce::MemoryBlock> saves (saveCount);
    std::atomic<int> saved { 0 };
    std::thread host (
        [&]
        {
            for (auto& state : saves)
            {
                h.processor.getStateInformation (state);
                ++saved;
            }
        });

    for (int round = 0; saved < saveCount; ++round)
    {
        const bool a = round % 2 != 0;
        ASSERT_TRUE (
            h.processor.loadImageBytes (a ? diskA : diskB, a ? "A" : "B", a ? "/disks/A.img" : "/disks/B.img"));
        h.processor.dispatchPendingMessages();
    }
    host.join();

    // The disk each state names is the disk its image holds, as a restore shows them.
    OrvanePlayerProcessor restored;
    for (const auto& state : saves)
    {
        restored.setStateInformation (state.getData(), (int) state.getSize());
        const auto memory = restored.getMemory();
        ASSERT_NE (memory, nullptr);
        ASSERT_EQ (restored.getMemoryName(), juce::String (memory->patches[0].name))
            << "save " << (&state - saves.data());
        EXPECT_EQ (restored.getMemoryPath(), "/disks/" + restored.getMemoryName() + ".img");
    }
}

TEST (StateThreads, RestoresFromAWorkerWhileThePanelPaints)
{
    orvane::test::PanelRig rig;
    juce::MemoryBlock states[2];
    for (int k = 0; k < 2; ++k)
    {
        rig.install (stateThreadsDisk (k == 0 ? "A" : "B", k == 0 ? 64.0 : 32.0), k == 0 ? "A" : "B");
        rig.h.processor.getStateInformation (states[k]);
    }

    std::atomic<int> restores { 0 };
    std::thread host (
        [&]
        {
            for (; restores < 100; ++restores)
                rig.h.processor.setStateInformation (states[restores % 2].getData(),
                                                     (int) states[restores % 2].getSize());
        });

    juce::Image image (juce::Image::ARGB, rig.panel.getWidth(), rig.panel.getHeight(), true);
    while (restores < 100)
    {
        rig.deliverChanges();
        rig.tick();
        juce::Graphics g (image);
        rig.panel.paintEntireComponent (g, false);
    }
    host.join();

    rig.deliverChanges();
    const auto memory = rig.h.processor.getMemory();
    ASSERT_NE (memory, nullptr);
    EXPECT_EQ (rig.h.processor.getMemoryName(), juce::String (memory->patches[0].name));
}
} // namespace
