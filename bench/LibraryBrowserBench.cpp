// The library browser: rebuilding the rows of a folder of 2,000 image files, with 100
// favourites and 500 "pos:" keys in the settings file; and one arrow step through a folder
// of floppies and through a CD image's areas with 5,000 "pos:" keys in it. Runs with a
// temporary HOME, so the settings are never the user's.

#include "library/LibraryPanel.h"
#include "plugin/OrvanePlayerProcessor.h"
#include "support/MemoryImageBuilder.h"
#include "support/TemporaryHome.h"
#include "support/VolumeImageBuilder.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int imageFiles = 2000;
constexpr int favourites = 100;
constexpr int storedPositions = 500;

void rebuildFolder (benchmark::State& state)
{
    const auto folder = juce::File ("~/disks");
    folder.createDirectory();
    juce::Array<orvane::LibraryEntry> favouriteEntries;
    for (int i = 0; i < imageFiles; ++i)
    {
        const auto file = folder.getChildFile ("Disk " + juce::String (i).paddedLeft ('0', 4) + ".img");
        file.replaceWithText ("not a disk");
        if (i % (imageFiles / favourites) == 0)
            favouriteEntries.add ({ file.getFullPathName(), 0, file.getFileName() });
    }

    OrvanePlayerProcessor processor;
    juce::Image background;
    ui::LibraryPanel library (processor, background);
    library.settings->writeEntryList ("favourites", favouriteEntries);
    for (int i = 0; i < storedPositions; ++i)
        library.settings->setPosition (folder.getChildFile ("Volume " + juce::String (i) + ".iso").getFullPathName(),
                                       i);
    library.enterFolder (folder);

    for (auto _ : state)
        library.rebuildBrowser();

    state.counters["rows"] = (double) library.rows.size();
    folder.deleteRecursively();
}
BENCHMARK (rebuildFolder)->Unit (benchmark::kMillisecond);

/** The MEMORY header's figures with no memory loaded: the blank disk's free space. */
void memoryUsageWithoutMemory (benchmark::State& state)
{
    OrvanePlayerProcessor processor;
    for (auto _ : state)
        benchmark::DoNotOptimize (processor.getMemoryUsage());
}
BENCHMARK (memoryUsageWithoutMemory)->Unit (benchmark::kMicrosecond);

constexpr int manyPositions = 5000;
constexpr int floppies = 8;
constexpr int cdAreas = 40;

std::vector<uint8_t> floppyImage()
{
    orvane::test::MemoryImageBuilder b;
    b.tone (0).name ("TONE").blocks (0, 0, 1).sine (64.0);
    b.patch (0).name ("PIANO").mapA (0);
    return b.build();
}

std::vector<uint8_t> cdImage()
{
    using orvane::test::VolumeImageBuilder;
    VolumeImageBuilder v;
    v.volumeName (0, "VOL");
    for (int a = 0; a < cdAreas; ++a)
        v.area (a, { "A" + std::to_string (a), "", VolumeImageBuilder::firstDataSector, VolumeImageBuilder::areaSectors,
                     0x41, 0 });
    v.areaData (VolumeImageBuilder::firstDataSector, orvane::test::areaDataFromImage (floppyImage()));
    return v.build();
}

/** A settings file as a long-used library leaves it: one "pos:" key per image ever opened. */
void writeSettingsWithPositions (const juce::File& folder, int positions)
{
    juce::XmlElement xml ("PROPERTIES");
    for (int i = positions; --i >= 0;)
    {
        auto* value = new juce::XmlElement ("VALUE");
        value->setAttribute ("name",
                             "pos:" + folder.getChildFile ("Volume " + juce::String (i) + ".iso").getFullPathName());
        value->setAttribute ("val", juce::String (i % 90));
        xml.prependChildElement (value);
    }
    const auto settings = juce::File ("~/OrvanePlayer/OrvanePlayer.settings");
    settings.getParentDirectory().createDirectory();
    xml.writeTo (settings);
}

/** One arrow step in the browser, down then back up, over floppy rows (0) or a CD image's
    area rows (1), each of which stores the image's "pos:" key; with 0 or 5,000 "pos:" keys
    in the settings, which shows the settings' share of the step. */
void browserStep (benchmark::State& state)
{
    const bool areas = state.range (0) != 0;
    const auto positions = (int) state.range (1);
    const auto folder = juce::File ("~/disks");
    folder.createDirectory();
    const auto floppy = floppyImage();
    for (int i = 0; i < floppies; ++i)
        folder.getChildFile ("Disk " + juce::String (i) + ".img").replaceWithData (floppy.data(), floppy.size());
    const auto cd = cdImage();
    const auto cdFile = folder.getChildFile ("Set.iso");
    cdFile.replaceWithData (cd.data(), cd.size());
    writeSettingsWithPositions (folder, positions);

    OrvanePlayerProcessor processor;
    juce::Image background;
    ui::LibraryPanel library (processor, background);
    library.enterFolder (folder);
    if (areas)
        library.openImage (cdFile);

    auto& list = library.browserList;
    list.setSelectedRow (2, true);
    bool down = true;
    for (auto _ : state)
    {
        list.keyPressed (juce::KeyPress (down ? juce::KeyPress::downKey : juce::KeyPress::upKey));
        down = ! down;
    }

    state.counters["rows"] = (double) library.rows.size();
    folder.deleteRecursively();
}
BENCHMARK (browserStep)
    ->ArgsProduct ({ { 0, 1 }, { 0, manyPositions } })
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime();
} // namespace

int main (int argc, char** argv)
{
    const orvane::test::TemporaryHome home;
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
