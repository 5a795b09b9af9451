/*
 * Starts the program at ORVANE_PANEL_SNAPSHOT as a child process and judges it from outside, by
 * its exit code, its text output and the image and sound files it leaves behind. runSnapshot
 * gathers the code and the output into a SnapshotRun. The tests first build their input in a
 * temporary folder, then pass its path on the command line and read the written files back from
 * it. Failure messages carry the captured output, since the child's own words are the only account
 * of what went wrong inside it.
 */
#include "support/MemoryImageBuilder.h"
#include "support/VolumeImageBuilder.h"

#include <gtest/gtest.h>

#include <thread>

#include <juce_gui_basics/juce_gui_basics.h>

using orvane::test::MemoryImageBuilder;
using orvane::test::VolumeImageBuilder;

namespace
{
struct SnapshotRun
{
    // Also stays at -1 when the program cannot be started, so a check for 0 or 1 fails then too.
    int exitCode = -1;
    juce::String output;
};

/** Runs the tool; one that has not ended after 180 s is killed and leaves exitCode at -1.
    The output is read beside the wait, so neither a silent hang nor a full pipe holds it up. */
SnapshotRun runSnapshot (juce::StringArray args)
{
    // The child process takes the program's path as the first argument; args is a copy, so the
    // caller's list does not change.
    args.insert (0, ORVANE_PANEL_SNAPSHOT);
    juce::ChildProcess child;
    SnapshotRun run;
    if (child.start (args, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
    {
        juce::MemoryOutputStream output;
        std::thread reader (
            [&child, &output]
            {
                char buffer[4096];
                // A result of 0 or less means the pipe has ended, which is what lets the thread
                // finish.
                for (int got; (got = child.readProcessOutput (buffer, (int) sizeof (buffer))) > 0;)
                    output.write (buffer, (size_t) got);
            });
        // The exit code is asked for only once the process has ended, because a running one has
        // none to give.
        if (child.waitForProcessToFinish (180000))
            run.exitCode = static_cast<int> (child.getExitCode());
        else
            child.kill(); // closes the pipe, which ends the reader
        // The join must come before output is read, as the thread writes to it without a lock, and
        // before the thread object goes out of scope, since destroying a joinable std::thread
        // terminates the program.
        reader.join();
        run.output = output.toString();
    }
    return run;
}

// One tone and one patch that plays it. The tone gets no name here, so the export test expects the
// builder's own, TONE0.
std::vector<uint8_t> diskImage()
{
    MemoryImageBuilder b;
    b.tone (0).blocks (0, 0, 1).sine (64.0);
    b.patch (0).name ("PIANO").mapA (0);
    return b.build();
}

// Returns void because ASSERT_TRUE needs that. A failed write ends this helper and marks the test
// as failed, but the caller carries on.
void writeFile (const juce::File& file, const std::vector<uint8_t>& bytes)
{
    ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
}

// A missing or unreadable file loads as a null image with empty bounds, so a comparison with a
// real size fails instead of crashing.
juce::Rectangle<int> pngBounds (const juce::File& file)
{
    return juce::ImageFileFormat::loadFrom (file).getBounds();
}
} // namespace

TEST (PanelSnapshot, WritesThePanelAtBothScales)
{
    // TemporaryFile only picks an unused name; the folder has to be created under it before
    // anything is written there.
    const juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());
    const auto dir = folder.getFile();
    const auto disk = dir.getChildFile ("disk.img");
    writeFile (disk, diskImage());

    const auto run = runSnapshot (
        { "--disk", disk.getFullPathName(), "--mode", "multi", "--text", "--out", dir.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    // The 2x image has twice the width and height of the 1x one: 940 x 700 becomes 1880 x 1400.
    EXPECT_EQ (pngBounds (dir.getChildFile ("panel-1x.png")), juce::Rectangle<int> (0, 0, 940, 700));
    EXPECT_EQ (pngBounds (dir.getChildFile ("panel-2x.png")), juce::Rectangle<int> (0, 0, 1880, 1400));
    EXPECT_TRUE (run.output.contains ("[main]")) << run.output;
    EXPECT_TRUE (run.output.contains ("[wave]")) << run.output;
    // Off the character grid of the name (right-aligned) and at scale 2.
    EXPECT_TRUE (run.output.contains ("disk.img") && run.output.contains ("MULTI PART A CH1")) << run.output;
    EXPECT_TRUE (run.output.contains ("2x P01 PIANO")) << run.output;
}

TEST (PanelSnapshot, DrawsTheAboutCardOverThePanel)
{
    const juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());
    const auto dir = folder.getFile();

    const auto run = runSnapshot ({ "--about", "--text", "--out", dir.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (run.output.contains ("[about]")) << run.output;
    EXPECT_TRUE (run.output.contains ("Orvane DISK WORKSTATION")) << run.output;

    // The card's outline along its top edge, at (200, 160) in a 940 x 700 panel.
    const auto image = juce::ImageFileFormat::loadFrom (dir.getChildFile ("panel-1x.png"));
    // Column 470 is the middle of the 940 pixel panel, 270 pixels right of the card's corner, so
    // only the straight top edge is sampled.
    const auto outline = image.getPixelAt (470, 160);
    // A tolerance of 2 per channel leaves room for blending and rounding.
    EXPECT_NEAR (outline.getRed(), 0x4A, 2);
    EXPECT_NEAR (outline.getBlue(), 0x50, 2);
}

TEST (PanelSnapshot, LoadsTheChosenAreaOfAVolumeImage)
{
    const juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());
    const auto dir = folder.getFile();
    const auto volume = dir.getChildFile ("volume.iso");
    VolumeImageBuilder v;
    // The areas have the indexes 0 and 1, so --area 1 names an existing one and 2 is the first
    // number past the end.
    v.volumeName (0, "SOUNDS").area (0, { "FIRST", "" }).area (1, { "SECOND", "" });
    v.areaData (VolumeImageBuilder::firstDataSector, orvane::test::areaDataFromImage (diskImage()));
    writeFile (volume, v.build());

    const auto args = [&] (const char* area) {
        return juce::StringArray { "--disk", volume.getFullPathName(), "--area", area, "--out", dir.getFullPathName() };
    };
    EXPECT_EQ (runSnapshot (args ("1")).exitCode, 0);

    const auto missing = runSnapshot (args ("2"));
    // An exact 1 is asked for, which tells a refusal by the program from the -1 of a run that
    // never started or was killed.
    EXPECT_EQ (missing.exitCode, 1);
    EXPECT_TRUE (missing.output.contains ("no area 2")) << missing.output;

    const auto badFile = dir.getChildFile ("notes.img");
    // Three bytes cannot hold a disk image; the refusal has to name the file.
    writeFile (badFile, { 1, 2, 3 });
    const auto refused = runSnapshot ({ "--disk", badFile.getFullPathName(), "--out", dir.getFullPathName() });
    EXPECT_EQ (refused.exitCode, 1);
    EXPECT_TRUE (refused.output.contains ("notes.img")) << refused.output;
}

TEST (PanelSnapshot, ExportsTheTonesIntoASubFolderNamedAfterTheDisk)
{
    const juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());
    const auto dir = folder.getFile();
    const auto disk = dir.getChildFile ("DISK01.img");
    writeFile (disk, diskImage());
    const auto exports = dir.getChildFile ("exports");
    // Only the parent folder is made here. The DISK01 folder inside it, named after the image
    // without its extension, is left to the program.
    ASSERT_TRUE (exports.createDirectory());

    const auto run = runSnapshot (
        { "--disk", disk.getFullPathName(), "--export-to", exports.getFullPathName(), "--out", dir.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    // The number in the file name counts from one, so tone 0 is written as 01.
    EXPECT_TRUE (exports.getChildFile ("DISK01/01 TONE0.wav").existsAsFile());
    EXPECT_TRUE (run.output.contains ("Export complete: 1 tones written to\n"
                                      + exports.getChildFile ("DISK01").getFullPathName()))
        << run.output;

    // The same export without --disk has no tones to write and must fail, not report an empty
    // success.
    const auto noDisk = runSnapshot ({ "--export-to", exports.getFullPathName(), "--out", dir.getFullPathName() });
    EXPECT_EQ (noDisk.exitCode, 1);
    EXPECT_TRUE (noDisk.output.contains ("no disk loaded")) << noDisk.output;
}

TEST (PanelSnapshot, RendersTheEditorWithTheLibraryShown)
{
    const juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());
    const auto dir = folder.getFile();

    const auto run = runSnapshot ({ "--library", "--text", "--out", dir.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    // Showing the library must not change the size of the picture: it is the same 940 x 700 as
    // without it.
    EXPECT_EQ (pngBounds (dir.getChildFile ("panel-1x.png")), juce::Rectangle<int> (0, 0, 940, 700));
    EXPECT_TRUE (run.output.contains ("[status]")) << run.output;
    EXPECT_TRUE (run.output.contains ("SELECT A DISK, OR DOUBLE-CLICK A FOLDER OR CD/HD IMAGE")) << run.output;
}

TEST (PanelSnapshot, HomeGivesThePerUserFolderAsItIs)
{
    const juce::TemporaryFile folder;
    const auto home = folder.getFile();
    const auto disks = home.getChildFile ("disks");
    // Creating the sub folder creates the home folder above it as well.
    ASSERT_TRUE (disks.createDirectory());
    writeFile (disks.getChildFile ("from-home.img"), diskImage());
    const auto settings = home.getChildFile ("OrvanePlayer/OrvanePlayer.settings");
    ASSERT_TRUE (settings.getParentDirectory().createDirectory());
    // This is the layout of a JUCE properties file: a PROPERTIES element with one VALUE child per
    // setting, holding its name and val. The lastFolder entry points the library at the folder
    // with the disk.
    juce::XmlElement xml ("PROPERTIES");
    auto* value = xml.createNewChildElement ("VALUE");
    value->setAttribute ("name", "lastFolder");
    value->setAttribute ("val", disks.getFullPathName());
    ASSERT_TRUE (xml.writeTo (settings));

    const auto run = runSnapshot (
        { "--home", home.getFullPathName(), "--library", "--text", "--out", home.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    // Case is ignored, so the check holds whether the list prints file names in capitals or as
    // they are.
    EXPECT_TRUE (run.output.containsIgnoreCase ("from-home.img")) << run.output;
    EXPECT_TRUE (home.getChildFile ("panel-1x.png").existsAsFile());

    // A home folder that does not exist must make the run fail; no particular code is asked for.
    EXPECT_NE (runSnapshot ({ "--home", home.getChildFile ("missing").getFullPathName() }).exitCode, 0);
}
