/*
 * Checks three things the processor does around a loaded disk: editing its image, playing a second
 * disk as an audition, and choosing the folder to browse from. An edit is a function that changes
 * the raw image bytes; the processor decodes the result and installs it only if that succeeds. An
 * audition keeps its own decoded memory, patch and tone beside the main memory and takes over the
 * sound until it is stopped. Tests tell the two apart by pitch, by peak level after a start or
 * stop, or by the address of the decoded memory.
 */
#include "memory/BlankDisk.h"
#include "plugin/ProcessorHarness.h"
#include "support/MemoryImageBuilder.h"

#include <gtest/gtest.h>

using orvane::test::MemoryImageBuilder;
using orvane::test::ProcessorHarness;

namespace
{
/** One patch whose sine has the given period, so main and audition disks sound apart. */
std::vector<uint8_t> sineDisk (double period)
{
    MemoryImageBuilder b;
    // The wave runs at 30 kHz at its root key, so period 32 sounds at 937.5 Hz, 64 at 468.75 Hz
    // and 128 at about 234 Hz.
    b.tone (0).blocks (0, 0, 2).sine (period, 0.8f);
    b.patch (0).name ("SINE").mapA (0);
    return b.build();
}

const orvane::memory::Operation renameMemo = [] (std::vector<uint8_t>& image)
{
    // This offset holds the first character of the memo, so on a blank disk the memo then reads
    // "M".
    image[0x10C33] = 'M';
    return orvane::memory::Result { true, "DONE" };
};

TEST (MemoryEdit, EditWithoutAMemoryStartsFromTheBlankDisk)
{
    ProcessorHarness h;
    const auto result = h.processor.applyMemoryEdit (renameMemo, {}, false);
    EXPECT_TRUE (result.ok);
    EXPECT_EQ (result.message, "DONE");
    // The lines below dereference the memory, so the test must stop here if the edit installed
    // none.
    ASSERT_NE (h.processor.getMemory(), nullptr);
    EXPECT_EQ (h.processor.getMemoryName(), "NEW MEMORY");
    EXPECT_TRUE (h.processor.isModified());
    EXPECT_EQ (h.processor.getMemory()->memo, "M");

    // The expected image is a fresh blank disk with the same byte changed. Comparing whole images
    // proves that the edit touched nothing else.
    auto blank = orvane::memory::makeBlankImage();
    blank[0x10C33] = 'M';
    EXPECT_EQ (h.processor.getMemory()->image, blank);

    // A name given here replaces the current one, and true leaves the memory unmodified. The first
    // call passed no name and false, which kept the default name and set the modified flag.
    h.processor.applyMemoryEdit (renameMemo, "NAMED", true);
    EXPECT_EQ (h.processor.getMemoryName(), "NAMED");
    EXPECT_FALSE (h.processor.isModified());
}

TEST (MemoryEdit, EditsLeaveThePartsAndThePatchAlone)
{
    ProcessorHarness h;
    ASSERT_TRUE (h.processor.installImage (sineDisk (64), "DISK", "/d/disk.out"));
    h.processor.setPartPatch (3, 11);
    h.processor.setSelectedPart (3);
    h.processor.selectPatch (6);
    // This has to come after selectPatch, which sets the tone play back to -1.
    h.processor.setTonePlay (2);

    h.processor.applyMemoryEdit (renameMemo, {}, false);
    // An empty name in the edit keeps the disk's name and path.
    EXPECT_EQ (h.processor.getMemoryName(), "DISK");
    EXPECT_EQ (h.processor.getMemoryPath(), "/d/disk.out");
    EXPECT_EQ (h.processor.getPart (3).patch, 11);
    EXPECT_EQ (h.processor.getSelectedPart(), 3);
    EXPECT_EQ (h.processor.getCurrentPatch(), 6);
    EXPECT_EQ (h.processor.getTonePlay(), 2);
}

TEST (MemoryEdit, FailedOperationsAreInstalledWhenTheyStillDecode)
{
    ProcessorHarness h;
    ASSERT_TRUE (h.processor.installImage (sineDisk (64), "DISK", {}));

    const orvane::memory::Operation failing = [] (std::vector<uint8_t>& image)
    {
        // The change made before the failure is told apart by its own letter: the memo must read
        // "F" although the operation reports false.
        image[0x10C33] = 'F';
        return orvane::memory::Result { false, "BANK FULL" };
    };
    const auto result = h.processor.applyMemoryEdit (failing, {}, false);
    EXPECT_FALSE (result.ok);
    EXPECT_EQ (result.message, "BANK FULL");
    EXPECT_EQ (h.processor.getMemory()->memo, "F");

    // Keeping the address lets the last check prove that the same decoded memory is still
    // installed, not an equal copy.
    const auto* current = h.processor.getMemory().get();
    const orvane::memory::Operation breaking = [] (std::vector<uint8_t>& image)
    {
        // One byte short, the image no longer decodes. The operation itself claims success, so the
        // decoder's message must replace its "OK".
        image.pop_back();
        return orvane::memory::Result { true, "OK" };
    };
    const auto broken = h.processor.applyMemoryEdit (breaking, {}, false);
    EXPECT_FALSE (broken.ok);
    EXPECT_EQ (broken.message, "Not a 720K disk image");
    EXPECT_EQ (h.processor.getMemory().get(), current);
}

TEST (Audition, SameBytesDecodeOnceAndBadBytesAreIgnored)
{
    ProcessorHarness h;
    const auto disk = sineDisk (32);
    // Patch 20 is out of range and is held at 15, the last one.
    h.processor.startAudition (disk, 20, -1);
    ASSERT_NE (orvane::test::ProcessorInternals::auditionMemory (h.processor), nullptr);
    // If a later start with equal bytes decoded them again, the audition memory would normally sit
    // at another address.
    const auto* decoded = orvane::test::ProcessorInternals::auditionMemory (h.processor);
    EXPECT_EQ (orvane::test::ProcessorInternals::auditionPatch (h.processor), 15);
    EXPECT_TRUE (h.processor.isAuditioning());

    h.processor.startAudition (disk, 3, 7);
    EXPECT_EQ (orvane::test::ProcessorInternals::auditionMemory (h.processor), decoded);
    EXPECT_EQ (orvane::test::ProcessorInternals::auditionPatch (h.processor), 3);
    EXPECT_EQ (orvane::test::ProcessorInternals::auditionTone (h.processor), 7);

    // Two kinds of bad disk: a full image without any sample data, and ten bytes that are no image
    // at all. Both must leave the running audition, its patch included, as it was.
    MemoryImageBuilder empty;
    h.processor.startAudition (empty.build(), 0, -1);
    h.processor.startAudition (std::vector<uint8_t> (10), 0, -1);
    EXPECT_EQ (orvane::test::ProcessorInternals::auditionMemory (h.processor), decoded);
    EXPECT_EQ (orvane::test::ProcessorInternals::auditionPatch (h.processor), 3);

    // The return value tells whether an audition was running, so a second stop answers false.
    EXPECT_TRUE (h.processor.stopAudition());
    EXPECT_FALSE (h.processor.stopAudition());
    EXPECT_EQ (orvane::test::ProcessorInternals::auditionMemory (h.processor), decoded) << "kept for the next audition";
}

TEST (Audition, PlaysTheAuditionedDiskAndNeverTheMainMemory)
{
    // A 30 kHz tone of period 32 played at its root key: 937.5 Hz, two crossings a period.
    ProcessorHarness noMain;
    noMain.processor.startAudition (sineDisk (32), 0, -1);
    const double auditionRate = noMain.crossingRate();
    EXPECT_NEAR (auditionRate, 2.0 * 30000.0 / 32.0, 60.0) << "plays without a main memory";

    ProcessorHarness h;
    ASSERT_TRUE (h.processor.installImage (sineDisk (128), "MAIN", {}));
    // Period 128 crosses zero 468.75 times a second against 1875 for the audition, so the
    // tolerances cannot confuse the two disks.
    EXPECT_NEAR (h.crossingRate(), 2.0 * 30000.0 / 128.0, 30.0);
    h.processor.startAudition (sineDisk (32), 0, -1);
    EXPECT_NEAR (h.crossingRate(), auditionRate, 60.0);
    h.processor.stopAudition();
    EXPECT_NEAR (h.crossingRate(), 2.0 * 30000.0 / 128.0, 30.0);
}

TEST (Audition, StartingSilencesTheMainEngineAndStoppingTheAudition)
{
    ProcessorHarness h;
    ASSERT_TRUE (h.processor.installImage (sineDisk (64), "MAIN", {}));
    EXPECT_GT (h.noteBlock (60), 0.01f);

    // The main note is still held here. A silent block now shows that the audition has taken over,
    // and a silent block after the stop shows that the note was ended, not just hidden.
    h.processor.startAudition (sineDisk (32), 0, -1);
    EXPECT_EQ (h.block(), 0.0f);
    h.processor.stopAudition();
    EXPECT_EQ (h.block(), 0.0f) << "the memory's note stopped when the audition started";

    h.processor.startAudition (sineDisk (32), 0, -1);
    EXPECT_GT (h.noteBlock (60), 0.01f);
    h.processor.stopAudition();
    EXPECT_EQ (h.block(), 0.0f);
    // Restarting the audition would bring back a note still held in it, so silence here proves
    // that the stop ended it.
    h.processor.startAudition (sineDisk (32), 0, -1);
    EXPECT_EQ (h.block(), 0.0f) << "the audition's note stopped when it stopped";
}

TEST (Audition, ProgramChangesDuringAnAuditionAreNotFedBack)
{
    ProcessorHarness h;
    ASSERT_TRUE (h.processor.installImage (sineDisk (64), "MAIN", {}));
    h.processor.startAudition (sineDisk (32), 0, -1);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::programChange (1, 5), 0);
    h.block (midi);
    // Runs a pending asynchronous update at once. No message loop turns between these lines, so
    // without this call the checks could pass merely because the update had not arrived.
    h.processor.handleUpdateNowIfNeeded();
    EXPECT_EQ (h.processor.getCurrentProgram(), 0);
    // The parameter counts patches from 1, the program from 0.
    EXPECT_EQ (h.parameterValue ("patch"), 1.0f);
}

TEST (DefaultBrowseFolder, FallsBackFromTheLibraryFolderToTheDiskFolder)
{
    const juce::TemporaryFile libraryTemp, diskTemp;
    const auto library = libraryTemp.getFile();
    const auto diskFolder = diskTemp.getFile();
    ASSERT_TRUE (library.createDirectory());
    ASSERT_TRUE (diskFolder.createDirectory());

    OrvanePlayerProcessor p;
    // Only the path is of interest: the blank image is made in memory and disk.out is never
    // created, so the folder can only come from the path text.
    const auto loadFrom = [&p] (const juce::String& path)
    {
        std::string error;
        p.installMemory (orvane::memory::SoundMemory::fromImage (orvane::memory::makeBlankImage(), error, true), "DISK",
                         path, true);
    };
    // While both folders exist, the library folder wins over the folder of the loaded disk.
    p.setLibraryFolder (library.getFullPathName());
    loadFrom (diskFolder.getChildFile ("disk.out").getFullPathName());
    EXPECT_EQ (p.getDefaultBrowseFolder(), library);

    library.deleteRecursively();
    EXPECT_EQ (p.getDefaultBrowseFolder(), diskFolder);

    diskFolder.deleteRecursively();
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    EXPECT_EQ (p.getDefaultBrowseFolder(), documents.isDirectory() ? documents : juce::File());

    // Neither string is an absolute path, so both are passed over and the answer is the same as
    // when both folders are gone.
    p.setLibraryFolder ("relative/folder");
    loadFrom ("not a path");
    EXPECT_EQ (p.getDefaultBrowseFolder(), documents.isDirectory() ? documents : juce::File());
}
} // namespace
