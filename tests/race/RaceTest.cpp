// The host's audio thread renders blocks while the message thread does everything the
// editor, the library and the host do to an instance. Under ThreadSanitizer any data race
// between them stops the run; everywhere it checks that playback goes on throughout.

#include "diskimage/DiskImage.h"
#include "library/DiskIndex.h"
#include "memory/SoundMemory.h"
#include "plugin/OrvanePlayerProcessor.h"
#include "support/MemoryImageBuilder.h"
#include "support/MessagePump.h"
#include "support/VolumeImageBuilder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace
{
using orvane::test::MemoryImageBuilder;

constexpr double sampleRate = 44100.0;
constexpr int blockSize = 128;
// The least time the first test runs; it goes on longer if too few blocks have been rendered by
// then.
constexpr auto runTime = std::chrono::milliseconds (1500);

/** A disk whose patches all play a held sine, so every block after a note sounds. */
std::vector<uint8_t> sineDisk (double period)
{
    MemoryImageBuilder b;
    b.tone (0).blocks (0, 0, 1).sine (period, 0.8f);
    // Twice the period puts tone 1 an octave below tone 0. Even patches map tone 0 and odd ones
    // tone 1, so program changes switch between the two.
    b.tone (1).blocks (1, 0, 1).sine (period * 2.0, 0.8f);
    for (int p = 0; p < 16; ++p)
        b.patch (p).name ("SINE").mapA (p % 2);
    for (int k = 0; k < 8; ++k)
        b.part (k, k, k, 127);
    return b.build();
}

/** The host's audio thread: plays a note on every channel and renders until told to stop. */
class AudioThread
{
public:
    // Rendering starts right in the constructor, so the processor must have been prepared before
    // this object is made.
    explicit AudioThread (OrvanePlayerProcessor& p) : processor (p), thread ([this] { run(); }) {}

    // Joins on early exits too: a std::thread destroyed while still joinable would end the whole
    // program.
    ~AudioThread() { stop(); }

    void stop()
    {
        running = false;
        // After the first join the thread is no longer joinable, so the destructor may call stop()
        // again after the test has.
        if (thread.joinable())
            thread.join();
    }

    // Written by the audio thread and read by the test while it runs, hence atomic.
    std::atomic<int> blocks { 0 }, soundingBlocks { 0 }, nonFiniteBlocks { 0 };

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (processor.getTotalNumOutputChannels(), blockSize);
        juce::MidiBuffer held;
        for (int channel = 1; channel <= 16; ++channel)
            held.addEvent (juce::MidiMessage::noteOn (channel, 60, (juce::uint8) 100), 0);

        while (running)
        {
            // Strike the notes again now and then (installs and auditions silence the voices),
            // with a program change that the processor hands to the message thread.
            juce::MidiBuffer midi;
            // Block 0 strikes at once, then each eighth block does. At block 24 the round is 3,
            // which sends program 3 on channel 2.
            if (const int round = blocks / 8; blocks % 8 == 0)
            {
                // A copy, because processBlock may change the buffer it is given and the held
                // notes are needed again.
                midi = held;
                midi.addEvent (juce::MidiMessage::programChange (1 + round % 2, round % 16), 0);
            }
            processor.processBlock (buffer, midi);

            const auto range = buffer.findMinMax (0, 0, blockSize);
            if (! std::isfinite (range.getStart()) || ! std::isfinite (range.getEnd()))
                ++nonFiniteBlocks;
            // The magnitude covers all output channels, so sound on any one of them counts.
            if (buffer.getMagnitude (0, blockSize) > 0.0f)
                ++soundingBlocks;
            // Counted last, so a reader that sees 100 knows that 100 blocks were rendered and
            // measured.
            ++blocks;
        }
    }

    OrvanePlayerProcessor& processor;
    std::atomic<bool> running { true };
    // Declared last so that the counters, the processor and the running flag are initialised
    // before run() can touch them.
    std::thread thread;
};

void setParameter (OrvanePlayerProcessor& processor, const juce::String& id, float value)
{
    // The id must name an existing parameter: the pointer is used without a null check.
    auto* parameter = processor.getParameterTree().getParameter (id);
    // Hosts deal in values from 0 to 1, so the plain value is converted first.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

/** What the panel's timer reads from the audio thread's status records. */
int readStatus (const OrvanePlayerProcessor& processor)
{
    // The reads are summed and returned so that each one has a use.
    int sum = processor.getEngineStatus().lastNote.counter.load();
    for (const auto& voice : processor.getEngineStatus().voiceDisplay)
        sum += voice.tone.load();
    for (const auto& activity : processor.getEngineStatus().partActivity)
        sum += activity.load();
    return sum + processor.getCurrentPatch() + processor.getDisplayedPatch();
}

TEST (AudioThreadRace, MessageThreadWorkNeverRacesTheAudioThread)
{
    OrvanePlayerProcessor processor;
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    // Preparing and the first install happen before the audio thread exists; everything after its
    // start runs beside rendering.
    processor.prepareToPlay (sampleRate, blockSize);

    const auto low = sineDisk (100.0), high = sineDisk (37.0);
    ASSERT_TRUE (processor.installImage (low, "LOW", {}));
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);

    const orvane::memory::Operation setMemo = [] (std::vector<uint8_t>& image)
    {
        orvane::memory::setMemo (image, "EDITED WHILE PLAYING");
        return orvane::memory::Result { true, "MEMO SET" };
    };

    AudioThread audio (processor);
    const auto end = std::chrono::steady_clock::now() + runTime;

    // Ends only when both the time is up and 100 blocks are done, so a slow sanitized build still
    // renders enough to judge.
    for (int step = 0; std::chrono::steady_clock::now() < end || audio.blocks < 100; ++step)
    {
        switch (step % 11)
        {
            case 0:
                // Step 0 installs high, step 11 low, step 22 high again, so successive installs
                // differ.
                processor.installImage (step % 22 == 0 ? high : low, "DISK", {});
                break;
            case 1:
                processor.startAudition (high, step % 16, -1);
                break;
            case 2:
                processor.startAudition (low, 0, step % 2);
                break;
            case 3:
                processor.stopAudition();
                break;
            case 4:
                processor.setPartPatch (step % 8, step % 16);
                // The channel runs from -1 to 15 and the level below from 0 to 1 in quarters.
                processor.setPartChannel (step % 8, step % 17 - 1);
                processor.setPartLevel (step % 8, (float) (step % 5) / 4.0f);
                processor.setSelectedPart (step % 8);
                break;
            case 5:
                // The mode flips on each visit: 0 at step 5, 1 at step 16. The volume ranges from
                // -30 to 9.
                setParameter (processor, "mode", (float) (step / 11 % 2));
                setParameter (processor, "volume", (float) (step % 40) - 30.0f);
                setParameter (processor, "voicemode", (float) (step % 24));
                setParameter (processor, "routing", (float) (step % 3));
                setParameter (processor, "character", (float) (step % 100));
                break;
            case 6:
                processor.selectPatch (step % 16);
                break;
            case 7:
                // The next step restores this state, so saving and restoring follow each other
                // with rendering going on throughout.
                processor.getStateInformation (saved);
                break;
            case 8:
                processor.setStateInformation (saved.getData(), (int) saved.getSize());
                break;
            case 9:
                processor.applyMemoryEdit (setMemo, {}, false);
                break;
            default:
                // The on-screen keyboard; its lock orders the threads, so only now and then.
                processor.getKeyboardState().noteOn (1, 64 + step % 12, 0.8f);
                processor.getKeyboardState().allNotesOff (1);
                break;
        }

        juce::ignoreUnused (readStatus (processor));

        // The message loop's share: program changes from the audio thread and change broadcasts.
        processor.handleUpdateNowIfNeeded();
        processor.dispatchPendingMessages();
    }

    // The thread is joined before the counts are read, so they are final.
    audio.stop();
    EXPECT_GE (audio.blocks, 100);
    // Installs and auditions silence the voices, so silent blocks are allowed as long as some
    // sound.
    EXPECT_GT (audio.soundingBlocks, 0);
    EXPECT_EQ (audio.nonFiniteBlocks, 0);
    EXPECT_NE (processor.getMemory(), nullptr);
}

/** Counts the index's change messages. */
struct ScanEnds : juce::ChangeListener
{
    // The index must outlive this listener, which unregisters itself through the reference on
    // destruction.
    explicit ScanEnds (orvane::DiskIndex& i) : index (i) { index.broadcaster.addChangeListener (this); }
    ~ScanEnds() override { index.broadcaster.removeChangeListener (this); }
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }

    orvane::DiskIndex& index;
    // A plain int will do, as the change callbacks arrive on the thread that dispatches messages,
    // the same one that reads the count.
    int count = 0;
};

TEST (IndexThreadRace, ScanRunsWhileTheMessageThreadOpensDecodesAndSearches)
{
    using orvane::test::VolumeImageBuilder;
    const auto tree = juce::File ("~").getNonexistentChildFile ("race-tree", "");
    ASSERT_TRUE (tree.createDirectory());

    const auto disk = sineDisk (64.0);
    for (int i = 0; i < 24; ++i)
    {
        // Six disks go in each of four folders; disk1 lands in "folder 1", the path opened in the
        // loop below.
        const auto folder = tree.getChildFile ("folder " + juce::String (i % 4));
        ASSERT_TRUE (folder.createDirectory());
        orvane::test::writeFile (folder.getChildFile ("disk" + juce::String (i) + ".img"), disk);
    }
    VolumeImageBuilder cd;
    for (int a = 0; a < 64; ++a)
        cd.area (a, { "AREA " + std::to_string (a), "" });
    cd.areaData (VolumeImageBuilder::firstDataSector, orvane::test::areaDataFromImage (disk));
    const auto cdFile = tree.getChildFile ("set.iso");
    orvane::test::writeFile (cdFile, cd.build());

    orvane::DiskIndex index;
    ScanEnds ends (index);
    index.startScan (tree); // the first scan decodes everything, the second checks unchanged files

    size_t hits = 0;
    // Two minutes at most, so a scan that never reports its end fails the count check instead of
    // hanging the run.
    const auto deadline = juce::Time::getMillisecondCounter() + 120000;
    for (int step = 0; ends.count < 2 && juce::Time::getMillisecondCounter() < deadline; ++step)
    {
        // The second scan waits until the first one's end message has been delivered and the index
        // is idle.
        if (ends.count == 1 && ! index.isScanning())
            index.startScan (tree);

        // Even steps open the CD image and odd ones the disk. Results and errors are dropped,
        // since what matters is decoding here while the scan decodes on its own thread.
        const auto image = orvane::DiskImage::open (step % 2 == 0 ? cdFile : tree.getChildFile ("folder 1/disk1.img"));
        juce::String error;
        std::string decodeError;
        juce::ignoreUnused (
            orvane::memory::SoundMemory::fromImage (image.loadArea (step % 8, error), decodeError, false));
        // Hits add up over the steps, so searches made before anything is indexed may find
        // nothing.
        hits += index.search ("sine", tree.getFullPathName()).size();
        juce::ignoreUnused (index.getFilesDone(), index.isThreadRunning());

        // Delivers the change messages that raise the count; with true it returns when none is
        // waiting, so the loop keeps working.
        juce::dispatchNextMessageOnSystemQueue (true);
    }

    EXPECT_EQ (ends.count, 2);
    // The last disk and the last area must each be found once, so two scans of the same files may
    // not leave double entries.
    EXPECT_EQ (index.search ("disk23", tree.getFullPathName()).size(), 1u);
    EXPECT_EQ (index.search ("area 63", tree.getFullPathName()).size(), 1u);
    EXPECT_GT (hits, 0u);
    tree.deleteRecursively();
}
} // namespace
