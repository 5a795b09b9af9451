// The library browser: rebuilding the rows of a folder of 2,000 image files, with 100
// favourites and 500 "pos:" keys in the settings file. Runs with a temporary HOME, so
// the settings are never the user's.

#include "library/LibraryPanel.h"
#include "plugin/OrvanePlayerProcessor.h"
#include "support/TemporaryHome.h"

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
        library.settings->setPosition (folder.getChildFile ("Volume " + juce::String (i) + ".iso").getFullPathName(), i);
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
