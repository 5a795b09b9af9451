/*
 * Drives the processor as a host does, with parameters, MIDI and program calls, and looks at the
 * engine settings, the sound and the values reported back. Patches are counted from 0 by programs
 * and by the sound check, but from 1 by the "patch" parameter. A MIDI program change plays at once
 * and reaches that parameter later, through an asynchronous update which the tests run by hand to
 * see the state on both sides of it.
 */
#include "plugin/ProcessorHarness.h"
#include "support/MemoryImageBuilder.h"

#include <gtest/gtest.h>

using orvane::test::MemoryImageBuilder;
using orvane::test::ProcessorHarness;

namespace
{
/** Three named patches playing one sine tone. */
std::vector<uint8_t> threePatchImage()
{
    // All three patches share tone 0, and the patches after index 2 get no name, which the
    // program-name test relies on for index 15.
    MemoryImageBuilder b;
    b.tone (0).blocks (0, 0, 1).sine (64.0);
    b.patch (0).name ("ONE").mapA (0);
    b.patch (1).name ("TWO").mapA (0);
    b.patch (2).name ("THREE").mapA (0);
    return b.build();
}

TEST (ProcessorFrame, WritesTheParametersIntoTheEngineSettings)
{
    ProcessorHarness h;
    h.processor.newMemory();

    struct Case
    {
        const char* id;
        float value;
    };
    // Values are in the parameter's own units; the harness turns them into the 0-to-1 range.
    // Volume -48 must give a gain of exactly 0, where plain decibel arithmetic would leave about
    // 0.004, while 0 gives a gain of 1.
    const Case cases[] = { { "volume", -48.0f }, { "routing", 2.0f }, { "polyphony", 16.0f }, { "mode", 1.0f },
                           { "interp", 1.0f },   { "filter", 0.0f },  { "tune", -12.5f },     { "voicemode", 9.0f } };
    for (const auto& c : cases)
        h.setParameter (c.id, c.value);
    // The settings are read after a block, since rendering is what hands the parameters to the
    // engine here.
    h.block();

    const auto& s = orvane::test::ProcessorInternals::mainEngine (h.processor).settings;
    EXPECT_EQ (s.gain, 0.0f);
    EXPECT_EQ (s.routing, 2);
    EXPECT_EQ (s.polyphony, 16);
    EXPECT_EQ (s.multi, 1);
    EXPECT_TRUE (s.vintage);
    EXPECT_FALSE (s.filterOn);
    // The value goes into the parameter's 0-to-1 range and back, so float rounding rules out an
    // exact comparison.
    EXPECT_NEAR (s.tune, -12.5f, 1.0e-4f);
    EXPECT_EQ (s.voiceMode, 9);

    h.setParameter ("volume", 0.0f);
    h.block();
    EXPECT_FLOAT_EQ (orvane::test::ProcessorInternals::mainEngine (h.processor).settings.gain, 1.0f);
}

TEST (ProcessorFrame, MidiProgramChangeIsFedBackToThePatchParameter)
{
    ProcessorHarness h;
    ASSERT_TRUE (h.processor.installImage (orvane::test::pitchedPatchDisk(), "TEST", {}));
    EXPECT_EQ (h.parameterValue ("patch"), 1.0f);

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::programChange (1, 2), 0);
    h.block (midi);
    EXPECT_EQ (h.heardPatch(), 2);
    EXPECT_EQ (h.processor.getCurrentProgram(), 2);
    EXPECT_EQ (h.parameterValue ("patch"), 1.0f) << "not handed back yet";

    // Runs the queued update on this thread without a message loop. Program 2 then shows as
    // parameter value 3, and the handed-back value must not change what plays.
    h.processor.handleUpdateNowIfNeeded();
    EXPECT_EQ (h.parameterValue ("patch"), 3.0f);
    EXPECT_EQ (h.heardPatch(), 2);

    // The host moves the parameter back: the handed-back program no longer waits to play.
    h.setParameter ("patch", 1.0f);
    EXPECT_EQ (h.heardPatch(), 0);
    EXPECT_EQ (h.processor.getCurrentProgram(), 0);
}

TEST (ProcessorFrame, BlockIsSilentWhileTheEngineLockIsHeld)
{
    ProcessorHarness h;
    ASSERT_TRUE (h.processor.installImage (threePatchImage(), "TEST", {}));

    {
        // The lock is not re-entrant and is held by the thread that renders, so a block that
        // waited for it would never return. The inner scope frees it before the next block.
        const juce::SpinLock::ScopedLockType lock (orvane::test::ProcessorInternals::engineLock (h.processor));
        EXPECT_EQ (h.noteBlock (60), 0.0f);
    }
    EXPECT_GT (h.block(), 0.01f) << "the locked block's note plays in the next";
}

TEST (ProcessorFrame, ProgramNamesCarryTheLoadedPatchNames)
{
    ProcessorHarness h;
    EXPECT_EQ (h.processor.getProgramName (15), "P16");

    ASSERT_TRUE (h.processor.installImage (threePatchImage(), "TEST", {}));
    EXPECT_EQ (h.processor.getProgramName (0), "P1 ONE");
    EXPECT_EQ (h.processor.getProgramName (2), "P3 THREE");
    EXPECT_EQ (h.processor.getProgramName (15), "P16") << "an unnamed patch adds nothing";
}

TEST (ProcessorFrame, HostProgramPlaysButLeavesThePatchParameter)
{
    ProcessorHarness h;
    ASSERT_TRUE (h.processor.installImage (orvane::test::pitchedPatchDisk(), "TEST", {}));

    h.processor.setCurrentProgram (2);
    h.block();
    // Flushes whatever update the program call may have queued, so a hand-back to the parameter
    // would show in the checks below.
    h.processor.handleUpdateNowIfNeeded();
    EXPECT_EQ (h.heardPatch(), 2);
    EXPECT_EQ (h.processor.getCurrentProgram(), 2);
    EXPECT_EQ (h.parameterValue ("patch"), 1.0f);

    // A later change of "patch" wins over the program.
    h.setParameter ("patch", 2.0f);
    EXPECT_EQ (h.heardPatch(), 1);
    EXPECT_EQ (h.processor.getCurrentProgram(), 1);
}

TEST (ProcessorFrame, RefusesLayoutsWithoutAMonoOrStereoMix)
{
    OrvanePlayerProcessor processor;
    auto layout = processor.getBusesLayout();
    EXPECT_TRUE (processor.checkBusesLayoutSupported (layout));

    layout.outputBuses.getReference (0) = juce::AudioChannelSet::mono();
    EXPECT_TRUE (processor.checkBusesLayoutSupported (layout));

    layout.outputBuses.getReference (0) = juce::AudioChannelSet::disabled();
    EXPECT_FALSE (processor.checkBusesLayoutSupported (layout));

    // The stereo mix is put back first, so that the refusal can come only from the 5.1 layout on
    // bus 3.
    layout.outputBuses.getReference (0) = juce::AudioChannelSet::stereo();
    layout.outputBuses.getReference (3) = juce::AudioChannelSet::create5point1();
    EXPECT_FALSE (processor.checkBusesLayoutSupported (layout));
}
} // namespace
