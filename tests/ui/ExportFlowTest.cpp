#include "PanelRig.h"
#include "memory/BlankDisk.h"
#include "memory/SoundMemory.h"
#include "support/MemoryImageBuilder.h"

#include <gtest/gtest.h>

namespace juce
{
inline void PrintTo (const StringArray& names, std::ostream* os)
{
    *os << "[" << names.joinIntoString (", ").toStdString() << "]";
}
} // namespace juce

namespace
{
using orvane::test::MemoryImageBuilder;
using orvane::test::PanelRig;

/** A panel on a processor, with the info box recorded instead of shown and a fresh chosen folder. */
class ExportFlow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        chosen = temporary.getFile(); // a random name: ctest runs cases in parallel processes
        ASSERT_TRUE (chosen.createDirectory().wasOk());
        rig.panel.showInfoBox = [this] (const juce::String& title, const juce::String& text)
        { boxes.add (title + "|" + text); };
    }

    void TearDown() override { chosen.deleteRecursively(); }

    void load (const MemoryImageBuilder& builder, const juce::String& name)
    {
        ASSERT_TRUE (rig.h.processor.installImage (builder.build(), name, {}));
    }

    juce::StringArray namesIn (const juce::File& folder) const
    {
        juce::StringArray names;
        for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
            names.add (f.getFileName());
        names.sort (false);
        return names;
    }

    PanelRig rig;
    juce::TemporaryFile temporary;
    juce::File chosen;
    juce::StringArray boxes;
};
} // namespace

TEST_F (ExportFlow, WritesEachPresentRamToneIntoASubFolderNamedAfterTheMemory)
{
    MemoryImageBuilder b;
    for (int t = 0; t < 12; ++t)
        b.tone (t); // all on the first block of bank A
    b.sine (0, 0, 1, 64.0);
    load (b, "DISK01.img");

    rig.panel.exportTonesTo (chosen);

    const auto target = chosen.getChildFile ("DISK01");
    EXPECT_EQ (boxes, juce::StringArray ("Export complete|12 tones written to\n" + target.getFullPathName()));
    EXPECT_EQ (namesIn (chosen), juce::StringArray ("DISK01"));

    juce::StringArray expected;
    for (int t = 0; t < 12; ++t)
        expected.add (juce::String (t + 1).paddedLeft ('0', 2) + " TONE" + juce::String (t) + ".wav");
    EXPECT_EQ (namesIn (target), expected);
}

// Every row also shows the box for a memory without tones: the count is 0.
TEST_F (ExportFlow, FolderNameIsTheMemoryNameWithoutPathOrExtensionAndNeverLeavesTheChosenFolder)
{
    const struct
    {
        const char* memoryName;
        const char* folder;
    } cases[] = {
        { "DISK01.img", "DISK01" },
        { "NEW MEMORY", "NEW MEMORY" },
        { "a/b\\c.d.e", "c.d" },
        { "A~B.img", "A~B" },
        { "MY\tDISK\n.img", "MY DISK" },
        // Dots and "~" would resolve to the chosen folder itself, its parent or a home folder.
        { "", "untitled" },
        { "...", "untitled" },
        { "..", "untitled" },
        { ".", "untitled" },
        { "~", "untitled" },
        { "~root.img", "untitled" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.memoryName);
        std::string error; // the blank disk, named as the case says: no tones
        rig.h.processor.installMemory (orvane::memory::SoundMemory::fromImage (orvane::memory::makeBlankImage(), error,
                                                                               true),
                                       c.memoryName, {}, true);
        boxes.clear();

        rig.panel.exportTonesTo (chosen);

        const auto target = chosen.getChildFile (c.folder);
        EXPECT_EQ (boxes, juce::StringArray ("Export complete|0 tones written to\n" + target.getFullPathName()));
        EXPECT_EQ (namesIn (chosen), juce::StringArray (c.folder));
        EXPECT_TRUE (target.isDirectory());
        target.deleteRecursively();
    }
}

TEST_F (ExportFlow, CancelOrNoMemoryWritesAndShowsNothing)
{
    rig.panel.exportWav(); // no memory: no dialog
    EXPECT_EQ (rig.panel.folderChooser, nullptr);

    rig.panel.exportTonesTo (chosen); // the memory went while the dialog was open
    EXPECT_TRUE (namesIn (chosen).isEmpty());

    MemoryImageBuilder b;
    b.tone (0).sine (64.0);
    load (b, "DISK");
    rig.panel.exportTonesTo (juce::File()); // cancelled
    EXPECT_TRUE (boxes.isEmpty());
}

#if ! JUCE_WINDOWS
TEST_F (ExportFlow, LinksInTheChosenFolderAreReplacedNeverFollowed)
{
    juce::TemporaryFile elsewhereFolder;
    const auto elsewhere = elsewhereFolder.getFile();
    ASSERT_TRUE (elsewhere.createDirectory().wasOk());
    const auto outsideFile = elsewhere.getChildFile ("kept.txt");
    ASSERT_TRUE (outsideFile.replaceWithText ("kept"));

    // The sub-folder's name links out of the chosen folder; so does a file in the folder used instead.
    ASSERT_TRUE (elsewhere.createSymbolicLink (chosen.getChildFile ("DISK01"), true));
    const auto own = chosen.getChildFile ("DISK01 (2)");
    ASSERT_TRUE (own.createDirectory().wasOk());
    ASSERT_TRUE (outsideFile.createSymbolicLink (own.getChildFile ("01 TONE0.wav"), true));

    MemoryImageBuilder b;
    b.tone (0).sine (64.0);
    load (b, "DISK01.img");
    rig.panel.exportTonesTo (chosen);

    EXPECT_EQ (boxes, juce::StringArray ("Export complete|1 tones written to\n" + own.getFullPathName()));
    EXPECT_EQ (namesIn (elsewhere), juce::StringArray ("kept.txt"));
    EXPECT_EQ (outsideFile.loadFileAsString(), "kept");
    EXPECT_FALSE (own.getChildFile ("01 TONE0.wav").isSymbolicLink());
    elsewhere.deleteRecursively();
}
#endif
