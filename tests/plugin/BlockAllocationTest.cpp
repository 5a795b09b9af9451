// processBlock must not allocate or free: this binary counts every allocation and free made on the
// thread that renders, while it renders. The framework's MIDI messages take their bytes from malloc,
// and operator new and delete come down to malloc and free too, so counting those counts all. Sanitizers
// bring their own malloc, which this counting would bypass: the binary is built where the C library's
// malloc is the one in use (tests/CMakeLists.txt), and there every test must count.

#include "plugin/DeferredMidi.h"
#include "plugin/ProcessorHarness.h"
#include "support/MemoryImageBuilder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>

namespace
{
thread_local bool countingThisThread = false;
std::atomic<int> heapCalls { 0 };
} // namespace

namespace
{
void countHeapCall() noexcept
{
    if (countingThisThread)
        ++heapCalls;
}
} // namespace

extern "C"
{
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void __libc_free (void*);

    void* malloc (std::size_t size)
    {
        countHeapCall();
        return __libc_malloc (size);
    }

    void* calloc (std::size_t count, std::size_t size)
    {
        countHeapCall();
        return __libc_calloc (count, size);
    }

    void* realloc (void* p, std::size_t size)
    {
        countHeapCall();
        return __libc_realloc (p, size);
    }

    void free (void* p)
    {
        if (p != nullptr) // freeing nothing touches no heap
            countHeapCall();
        __libc_free (p);
    }
}

namespace
{
using orvane::test::MemoryImageBuilder;
using orvane::test::ProcessorHarness;

/** A processor playing one tone on every key, past its first block. */
class BlockAllocation : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Through volatile pointers, which the compiler cannot see through to leave the calls out.
        void* (*volatile allocate) (std::size_t) = std::malloc;
        void (*volatile release) (void*) = std::free;
        countingThisThread = true;
        heapCalls = 0;
        release (allocate (16));
        countingThisThread = false;
        ASSERT_EQ (heapCalls.load(), 2) << "this binary must count every allocation and free";

        MemoryImageBuilder b;
        b.tone (0).blocks (0, 0, 1).sine (64.0);
        b.patch (0).name ("ONE").mapA (0);
        ASSERT_TRUE (h.processor.installImage (b.build(), "TEST", {}));
        h.block();
        notesBefore = h.processor.getEngineStatus().lastNote.counter.load();
    }

    /** Renders one block of the given events; returns the allocations and frees made meanwhile. */
    int heapCallsWhileRendering (juce::MidiBuffer& midi)
    {
        heapCalls = 0;
        countingThisThread = true;
        h.processor.processBlock (h.buffer, midi);
        countingThisThread = false;
        return heapCalls.load();
    }

    int notesPlayed() const { return h.processor.getEngineStatus().lastNote.counter.load() - notesBefore; }

    ProcessorHarness h;
    int notesBefore = 0;
};

TEST_F (BlockAllocation, BlockWithALongSysExAllocatesNothing)
{
    std::vector<juce::uint8> sysEx (4096, 0x11);
    juce::MidiBuffer midi;
    midi.ensureSize (16384); // a host's buffer is made before the audio thread runs
    midi.addEvent (juce::MidiMessage::createSysExMessage (sysEx.data(), (int) sysEx.size()), 0);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 64), 3);
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 10);
    midi.addEvent (juce::MidiMessage::pitchWheel (1, 9000), 20);
    h.processor.getKeyboardState().noteOn (1, 67, 0.8f); // the on-screen keyboard, since the last block

    EXPECT_EQ (heapCallsWhileRendering (midi), 0);
    EXPECT_EQ (notesPlayed(), 2) << "the host's note and the keyboard's";
    EXPECT_TRUE (h.processor.getKeyboardState().isNoteOn (1, 60)) << "the keyboard shows the host's notes";
}

TEST_F (BlockAllocation, KeyboardNotesJoinAFullHostBufferWithoutAllocating)
{
    // The host filled its buffer to the last byte: anything added to it would grow it.
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    for (int i = 0; i < 100; ++i)
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, i), 5);
    midi.data.minimiseStorageOverheads();
    h.processor.getKeyboardState().noteOn (1, 67, 0.8f);
    h.processor.getKeyboardState().noteOn (1, 72, 0.8f);

    EXPECT_EQ (heapCallsWhileRendering (midi), 0);
    EXPECT_EQ (notesPlayed(), 3) << "the host's note and the keyboard's two";
}

TEST_F (BlockAllocation, BlocksThatFindTheEngineBusyKeepTheirEventsWithoutAllocating)
{
    // Beyond the reserve: the last note-on kept gives way to the note-off.
    juce::MidiBuffer busy, next;
    for (int i = 0; i < orvane::DeferredMidi::capacity; ++i)
        busy.addEvent (juce::MidiMessage::noteOn (1 + i % 16, 24 + i % 96, (juce::uint8) 100), 0);
    busy.addEvent (juce::MidiMessage::noteOff (1, 60), 200);
    next.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);

    {
        const juce::SpinLock::ScopedLockType lock (orvane::test::ProcessorInternals::engineLock (h.processor));
        EXPECT_EQ (heapCallsWhileRendering (busy), 0);
        EXPECT_EQ (notesPlayed(), 0);
    }
    EXPECT_EQ (heapCallsWhileRendering (next), 0);
    EXPECT_EQ (notesPlayed(), orvane::DeferredMidi::capacity) << "all but the one that gave way, and the next block's";
}
} // namespace
