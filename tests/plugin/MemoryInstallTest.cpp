/*
 * Checks how the processor takes in a sound memory, from raw bytes, from a file or as a new blank
 * disk, and what it sets up afterwards. A disk that is accepted replaces the memory, stops
 * sounding voices and sets the name, path, parts and selected patch. One that is refused leaves
 * the earlier memory in place and explains itself in the status text, so the refusal tests install
 * a good disk first and then look for it again. The remaining tests cover the limits of the part
 * setters and how patch selection and keyboard channel depend on the mode.
 */
#include "memory/BlankDisk.h"
#include "plugin/ProcessorHarness.h"
#include "support/MemoryImageBuilder.h"
#include "support/RunOrGiveUp.h"

#include <gtest/gtest.h>

#include <filesystem>

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
#endif

using orvane::test::MemoryImageBuilder;
using orvane::test::ProcessorHarness;
using orvane::test::runOrGiveUp;

namespace
{
// Compared with the status as a whole after the file name and a colon, so a change to the
// processor's wording must be made here too.
const juce::String
    noSampleData = "No sample data found on this disk. It may be a system (OS) disk or an unsupported format.";

// The contents are the same for each machine type. PIANO lies in the part of a foreign disk that
// is kept and MYROM in the part that is replaced, so the two names show which bytes survived an
// install.
std::vector<uint8_t> playableImage (MemoryImageBuilder::Machine machine = MemoryImageBuilder::Machine::W30)
{
    MemoryImageBuilder b;
    b.machine (machine);
    b.tone (0).blocks (0, 0, 1).sine (64.0);
    b.patch (0).name ("PIANO").mapA (0);
    b.romTone (0).name ("MYROM");
    return b.build();
}

struct ProgramListWatcher : juce::AudioProcessorListener
{
    // The listener interface requires this override; parameter changes play no role in the count.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        programChanges += details.programChanged ? 1 : 0;
    }
    int programChanges = 0;
};

TEST (MemoryInstall, ForeignDisksAreGraftedOntoTheBlankW30Disk)
{
    const auto blank = orvane::memory::makeBlankImage();

    ProcessorHarness s550;
    ASSERT_TRUE (s550.processor.installImage (playableImage (MemoryImageBuilder::Machine::S550), "S550", {}));
    EXPECT_EQ (s550.processor.getMemory()->machineType, "W-30");
    // The first 0xFC00 bytes, 64512 of them, must match the blank disk, while the patch name
    // checked below still comes from the S-550 disk.
    EXPECT_TRUE (std::equal (blank.begin(), blank.begin() + 0xFC00, s550.processor.getMemory()->image.begin()))
        << "header and ROM-tone records come from the blank disk";
    EXPECT_NE (s550.processor.getMemory()->romTones[0].name, "MYROM");
    EXPECT_EQ (s550.processor.getMemory()->patches[0].name, "PIANO");

    ProcessorHarness w30;
    const auto image = playableImage();
    ASSERT_TRUE (w30.processor.installImage (image, "W30", "/disks/w30.out"));
    // A W-30 disk needs no grafting, so its image must be installed byte for byte.
    EXPECT_EQ (w30.processor.getMemory()->image, image);
    EXPECT_EQ (w30.processor.getMemory()->romTones[0].name, "MYROM");
    EXPECT_EQ (w30.processor.getMemoryName(), "W30");
    EXPECT_EQ (w30.processor.getMemoryPath(), "/disks/w30.out");
    EXPECT_FALSE (w30.processor.isModified());
}

TEST (MemoryInstall, TheDiskKeepsTheMachineTypeItWasLoadedAsThroughEdits)
{
    const struct
    {
        MemoryImageBuilder::Machine machine;
        const char* type;
    } cases[] = {
        { MemoryImageBuilder::Machine::W30, "W-30" },
        { MemoryImageBuilder::Machine::S550, "S-550" },
        { MemoryImageBuilder::Machine::S50, "S-50" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.type);
        ProcessorHarness h;
        ASSERT_TRUE (h.processor.installImage (playableImage (c.machine), "DISK", {}));
        // This is the type of the disk as loaded. The decoded memory itself says W-30 even for an
        // S-550 disk, because of the grafting, so the type has to be remembered beside the image.
        EXPECT_EQ (h.processor.getDiskMachineType(), c.type);

        // The operation changes nothing, yet the image still goes through the edit path, where a
        // type read anew from the grafted image would turn into W-30.
        h.processor.applyMemoryEdit (
            [] (std::vector<uint8_t>&) {
                return orvane::memory::Result { true, {} };
            },
            {}, false);
        EXPECT_EQ (h.processor.getDiskMachineType(), c.type) << "an edit is still the same disk";

        h.processor.newMemory();
        EXPECT_EQ (h.processor.getDiskMachineType(), "W-30");
    }
}

TEST (MemoryInstall, RefusedImagesKeepThePreviousMemory)
{
    ProcessorHarness h;
    ASSERT_TRUE (h.processor.installImage (playableImage(), "GOOD", {}));
    // An unchanged address shows that the refusals below never replaced the memory, not even with
    // an equal one.
    const auto* previous = h.processor.getMemory().get();

    // A patch without a single tone leaves the disk with no sample data, which is what gets it
    // refused as a system disk.
    MemoryImageBuilder systemDisk;
    systemDisk.patch (0).name ("SYSTEM");
    EXPECT_FALSE (h.processor.loadImageBytes (systemDisk.build(), "sys.img", "/x/sys.img"));
    EXPECT_EQ (h.processor.getStatus(), "sys.img: " + noSampleData);
    EXPECT_EQ (h.processor.getMemory().get(), previous);
    EXPECT_EQ (h.processor.getMemoryName(), "GOOD");

    EXPECT_FALSE (h.processor.installImage (std::vector<uint8_t> (1000), "short", {}));
    EXPECT_EQ (h.processor.getStatus(), "short: Not a 720K disk image");

    // loadImageBytes gives its own message for an unknown size, quoting the byte count, where
    // installImage above only says that it is no 720K image.
    EXPECT_FALSE (h.processor.loadImageBytes (std::vector<uint8_t> (7), "tiny.img", {}));
    EXPECT_EQ (h.processor.getStatus(), "tiny.img: Unrecognised image size (7 bytes). Expected a 720K floppy image.");

    EXPECT_FALSE (h.processor.loadImageFile (juce::File ("/nonexistent/folder/missing.img")));
    EXPECT_EQ (h.processor.getStatus(), "Could not read missing.img");
    EXPECT_EQ (h.processor.getMemory().get(), previous);
}

#if ! JUCE_WINDOWS
TEST (MemoryInstall, FifosAndDevicesAreRefusedBeforeAnythingOpensThem)
{
    const juce::TemporaryFile temporary (".img");
    const auto fifo = temporary.getFile();
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0); // no writer ever opens it

    // Opening a FIFO for reading blocks until a writer comes, /dev/zero never ends and /dev/null
    // is empty, so the three would go wrong in different ways if the load tried to read them.
    for (const auto& file : { fifo, juce::File ("/dev/zero"), juce::File ("/dev/null") })
    {
        ProcessorHarness h;
        ASSERT_TRUE (h.processor.installImage (playableImage(), "KEEP", {}));
        // Starts as true so that the check below fails unless the load really returned false.
        bool loaded = true;
        runOrGiveUp ([&] { loaded = h.processor.loadImageFile (file); });
        EXPECT_FALSE (loaded);
        EXPECT_EQ (h.processor.getStatus(), "Could not read " + file.getFileName());
        EXPECT_EQ (h.processor.getMemoryName(), "KEEP");
    }
}
#endif

TEST (MemoryInstall, HugeFilesAreRefusedWithoutReadingThem)
{
    const juce::TemporaryFile temporary (".img");
    const auto file = temporary.getFile();
    ASSERT_TRUE (file.create());
    // The file must exist before it can be resized, hence the create above. Its 8 GiB read as
    // zeros, so only the size can lead to the hard disk message.
    std::filesystem::resize_file (file.getFullPathName().toStdString(), 8ull * 1024 * 1024 * 1024); // sparse

    ProcessorHarness h;
    EXPECT_FALSE (h.processor.loadImageFile (file));
    EXPECT_EQ (h.processor.getStatus(),
               file.getFileName()
                   + ": This is a hard disk, ZIP or CD-ROM image. Open it in the Library to choose an area.");
}

TEST (MemoryInstall, LoadsAFloppyFileAndSelectsTheFirstUsedPatch)
{
    MemoryImageBuilder b;
    b.tone (0).blocks (0, 0, 1).sine (64.0);
    // Patches count from 0 here and the parameter counts from 1, so this one, the first in use,
    // must show up as 4.
    b.patch (3).name ("FOURTH").mapA (0);
    b.part (0, 5, 3, 127);

    const juce::TemporaryFile temporary (".out");
    const auto file = temporary.getFile();
    ASSERT_TRUE (file.replaceWithData (b.image().data(), b.image().size()));

    ProcessorHarness h;
    h.processor.newMemory();
    // Loading must set the tone play back to -1. The check that 7 was really taken keeps that
    // later test from passing on a value that never changed.
    h.processor.setTonePlay (7);
    ASSERT_EQ (h.processor.getTonePlay(), 7);
    ASSERT_TRUE (h.processor.loadImageFile (file));
    EXPECT_EQ (h.parameterValue ("patch"), 4.0f);
    EXPECT_EQ (h.processor.getTonePlay(), -1);
    EXPECT_EQ (h.processor.getMemoryName(), file.getFileName());
    EXPECT_EQ (h.processor.getMemoryPath(), file.getFullPathName());
    EXPECT_EQ (h.processor.getPart (0).channel, 5);
    EXPECT_EQ (h.processor.getPart (0).patch, 3);
    EXPECT_TRUE (h.processor.getStatus().isEmpty());

    // With no patch in use there is no first one to find, and the selection falls back to patch 1.
    MemoryImageBuilder unused;
    unused.tone (0).blocks (0, 0, 1).sine (64.0);
    ASSERT_TRUE (h.processor.installImage (unused.build(), "UNUSED", {}));
    EXPECT_EQ (h.parameterValue ("patch"), 1.0f);
}

TEST (MemoryInstall, NewMemoryIsTheBlankDisk)
{
    ProcessorHarness h;
    h.processor.newMemory();
    ASSERT_NE (h.processor.getMemory(), nullptr);
    EXPECT_EQ (h.processor.getMemoryName(), "NEW MEMORY");
    EXPECT_TRUE (h.processor.getMemoryPath().isEmpty());
    EXPECT_FALSE (h.processor.isModified());
    EXPECT_EQ (h.processor.getMemory()->image, orvane::memory::makeBlankImage());
    // The parts are filled from the disk's own part set. Levels are stored as 0 to 127 and become
    // 0 to 1, so 127 gives 1.0 and 64 about 0.504.
    for (int k = 0; k < 8; ++k)
    {
        const auto& entry = h.processor.getMemory()->partSet[(size_t) k];
        const auto part = h.processor.getPart (k);
        EXPECT_EQ (part.channel, entry.channel);
        EXPECT_EQ (part.patch, entry.patch);
        EXPECT_FLOAT_EQ (part.level, (float) entry.level / 127.0f);
    }
}

TEST (MemoryInstall, PartSettersClampAndIgnoreUnknownParts)
{
    // A processor without a disk, so the parts start from built-in values: part 0 on channel 0,
    // and part 7 on channel 7 with patch 7.
    OrvanePlayerProcessor p;
    p.setPartChannel (2, 16);
    EXPECT_EQ (p.getPart (2).channel, 15);
    // -1 is the lowest channel and is kept as a value of its own: a part set to it has no channel
    // to play on.
    p.setPartChannel (2, -5);
    EXPECT_EQ (p.getPart (2).channel, -1);
    p.setPartPatch (0, 99);
    EXPECT_EQ (p.getPart (0).patch, 15);
    p.setPartLevel (1, 1.5f);
    EXPECT_EQ (p.getPart (1).level, 1.0f);
    p.setPartLevel (1, -1.0f);
    EXPECT_EQ (p.getPart (1).level, 0.0f);
    p.setSelectedPart (12);
    EXPECT_EQ (p.getSelectedPart(), 7);

    // Setters ignore an unknown part instead of moving to the nearest one. Had they clamped the
    // index, part 7 would now have patch 3 and part 0 channel 3.
    p.setPartPatch (8, 3);
    p.setPartChannel (-1, 3);
    p.setPartLevel (100, 0.5f);
    EXPECT_EQ (p.getPart (7).patch, 7);
    EXPECT_EQ (p.getPart (0).channel, 0);
    EXPECT_EQ (p.getPart (9).channel, 7) << "getPart clamps its index";
}

TEST (MemoryInstall, PatchSelectionAndKeyboardChannelFollowTheMode)
{
    ProcessorHarness h;
    h.processor.newMemory();
    h.processor.setTonePlay (5);
    ASSERT_EQ (h.processor.getTonePlay(), 5);
    // Patch 20 is held at index 15, which the parameter shows as 16, and choosing a patch ends the
    // tone play set above.
    h.processor.selectPatch (20);
    EXPECT_EQ (h.parameterValue ("patch"), 16.0f);
    EXPECT_EQ (h.processor.getTonePlay(), -1);
    EXPECT_EQ (h.processor.getDisplayedPatch(), 15);
    EXPECT_EQ (h.processor.getKeyboardChannel(), 0);

    h.setParameter ("mode", 1.0f);
    h.processor.setSelectedPart (2);
    EXPECT_TRUE (h.processor.isMultiMode());
    // In multi mode the displayed patch is that of the selected part, not the one chosen with
    // selectPatch, which was 15.
    EXPECT_EQ (h.processor.getDisplayedPatch(), 2);
    EXPECT_EQ (h.processor.getKeyboardChannel(), 2);
    // With its channel at -1 the part has none to lend to the keyboard, which falls back to
    // channel 0.
    h.processor.setPartChannel (2, -1);
    EXPECT_EQ (h.processor.getKeyboardChannel(), 0);
}

TEST (MemoryInstall, ChoosingAnotherPatchCancelsAStuckProgramChange)
{
    ProcessorHarness h;
    h.processor.setCurrentProgram (4); // a program change no block has caught up with
    h.processor.selectPatch (9);
    // Both getters must answer 9. If the waiting change to 4 were still in force, the host and the
    // display could disagree.
    EXPECT_EQ (h.processor.getCurrentProgram(), 9);
    EXPECT_EQ (h.processor.getCurrentPatch(), 9);
}

TEST (MemoryInstall, InstallTellsTheHostThatProgramNamesChanged)
{
    ProcessorHarness h;
    ProgramListWatcher watcher;
    h.processor.addListener (&watcher);
    ASSERT_TRUE (h.processor.installImage (playableImage(), "A", {}));
    // At least one, since an install may notify the host more than once.
    EXPECT_GE (watcher.programChanges, 1);
    // The watcher is declared after the harness and so is destroyed first; left registered, the
    // processor would keep a dangling pointer to it.
    h.processor.removeListener (&watcher);
}

TEST (MemoryInstall, InstallingWhileVoicesSoundStopsThemAtOnce)
{
    ProcessorHarness h;
    ASSERT_TRUE (h.processor.installImage (playableImage(), "A", {}));
    EXPECT_GT (h.noteBlock (60), 0.01f);
    // A second block without new events shows that the note is held, so the silence after the
    // install is not just its natural end.
    EXPECT_GT (h.block(), 0.01f);

    ASSERT_TRUE (h.processor.installImage (playableImage (MemoryImageBuilder::Machine::S50), "B", {}));
    EXPECT_EQ (h.block(), 0.0f) << "no voice plays on from the freed memory";
}
} // namespace
