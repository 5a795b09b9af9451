// The disk index: scanning a tree of images, searching and storing an index of 30,000
// volumes. Runs with a temporary HOME, so the index file is never the user's.

#include "library/DiskIndex.h"
#include "support/HfeBuilder.h"
#include "support/MemoryImageBuilder.h"
#include "support/VolumeImageBuilder.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

#include <juce_events/juce_events.h>

namespace
{
using orvane::DiskIndex;
using orvane::test::VolumeImageBuilder;

constexpr int floppyCount = 2000;
constexpr int hfeCount = 300;
constexpr int imageAreas = 500;
constexpr int indexVolumes = 30000;

juce::File home()
{
    return juce::File ("~");
}

juce::File indexFile()
{
    return home().getChildFile ("OrvanePlayer/OrvanePlayer-index.json");
}

std::vector<uint8_t> soundDisk (int n)
{
    orvane::test::MemoryImageBuilder b;
    b.tone (0).name ("TONE" + std::to_string (n % 1000)).blocks (0, 0, 1).sine (64.0);
    for (int p = 0; p < 16; ++p)
        b.patch (p).name ("PATCH " + std::to_string (p)).mapA (0);
    return b.build();
}

/** Raw floppies (or HFE files), ten to a folder, three folders deep. */
juce::File makeTree (const juce::String& name, int count, bool hfe)
{
    const auto root = home().getChildFile (name);
    for (int i = 0; i < count; ++i)
    {
        const auto folder = root.getChildFile ("set " + juce::String (i / 10)).getChildFile ("a/b");
        folder.createDirectory();
        const auto image = soundDisk (i);
        orvane::test::writeFile (folder.getChildFile ("disk" + juce::String (i) + (hfe ? ".hfe" : ".img")),
                                 hfe ? orvane::test::HfeBuilder::fromImage (image).build() : image);
    }
    return root;
}

const juce::File& floppyTree()
{
    static const juce::File tree = makeTree ("floppies", floppyCount, false);
    return tree;
}

const juce::File& hfeTree()
{
    static const juce::File tree = makeTree ("hfe", hfeCount, true);
    return tree;
}

void scanTree (DiskIndex& index, const juce::File& tree = floppyTree())
{
    const auto files = index.walk (tree);
    for (const auto& file : *files)
        index.checkFile (file);
}

void firstScan (benchmark::State& state, const juce::File& tree, int count)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        indexFile().deleteFile();
        DiskIndex index;
        state.ResumeTiming();
        scanTree (index, tree);
    }
    state.SetItemsProcessed (state.iterations() * count); // disks
}

void firstScanOfFloppies (benchmark::State& state)
{
    firstScan (state, floppyTree(), floppyCount);
}
BENCHMARK (firstScanOfFloppies)->Unit (benchmark::kMillisecond)->UseRealTime();

void firstScanOfHfeFiles (benchmark::State& state)
{
    firstScan (state, hfeTree(), hfeCount);
}
BENCHMARK (firstScanOfHfeFiles)->Unit (benchmark::kMillisecond)->UseRealTime();

void unchangedRescan (benchmark::State& state)
{
    indexFile().deleteFile();
    DiskIndex index;
    scanTree (index);
    for (auto _ : state)
        scanTree (index);
    state.SetItemsProcessed (state.iterations() * floppyCount); // files
}
BENCHMARK (unchangedRescan)->Unit (benchmark::kMillisecond)->UseRealTime();

void volumeImageOf500Areas (benchmark::State& state)
{
    VolumeImageBuilder v;
    for (int a = 0; a < imageAreas; ++a)
        v.area (a, { "AREA " + std::to_string (a), "" });
    v.areaData (VolumeImageBuilder::firstDataSector, orvane::test::areaDataFromImage (soundDisk (0)));
    const auto file = home().getChildFile ("set.iso");
    orvane::test::writeFile (file, v.build());

    DiskIndex index;
    for (auto _ : state)
        benchmark::DoNotOptimize (index.scanFile (file));
    state.SetItemsProcessed (state.iterations() * imageAreas); // areas
}
BENCHMARK (volumeImageOf500Areas)->Unit (benchmark::kMillisecond)->UseRealTime();

/** 3,000 files of 10 volumes with names drawn from a small vocabulary. */
void writeLargeIndex()
{
    static const char* const words[] = { "PIANO", "STRINGS", "BRASS", "WARM", "PAD", "BASS", "DRUM", "KIT",
                                         "CHOIR", "ORGAN", "LEAD", "SYNTH", "FLUTE", "GUITAR", "HIT", "VOX" };
    juce::Random random (42);
    const auto name = [&] { return juce::String (words[random.nextInt (16)]) + " " + juce::String (random.nextInt (100)); };

    orvane::IndexEntries entries;
    for (int f = 0; f < indexVolumes / 10; ++f)
    {
        const auto path = "/library/disks " + juce::String (f / 100) + "/image" + juce::String (f) + ".iso";
        auto& entry = entries[path];
        entry = { path, 1700000000000 + f, 100000000, {} };
        for (int v = 0; v < 10; ++v)
        {
            orvane::IndexVolume volume { v, name(), {}, {} };
            for (int p = 0; p < 16; ++p)
                volume.patches.add (p % 4 == 3 ? juce::String() : name());
            for (int t = 0; t < 32; ++t)
                volume.tones.add (t % 3 == 2 ? juce::String() : name());
            entry.volumes.push_back (std::move (volume));
        }
    }
    indexFile().getParentDirectory().createDirectory();
    indexFile().replaceWithText (orvane::indexfile::write (entries));
}

void searchLargeIndex (benchmark::State& state, const char* query)
{
    writeLargeIndex();
    DiskIndex index;
    size_t hits = 0;
    for (auto _ : state)
        hits = index.search (query, {}).size();
    state.counters["hits"] = (double) hits;
}
BENCHMARK_CAPTURE (searchLargeIndex, oneWordRare, "zither")->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (searchLargeIndex, twoWordsRare, "warm zither")->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (searchLargeIndex, twoWords, "warm 17")->Unit (benchmark::kMillisecond);

void loadLargeIndex (benchmark::State& state)
{
    writeLargeIndex();
    DiskIndex index;
    for (auto _ : state)
        index.load();
    state.counters["bytes"] = (double) indexFile().getSize();
}
BENCHMARK (loadLargeIndex)->Unit (benchmark::kMillisecond);

void saveLargeIndex (benchmark::State& state)
{
    writeLargeIndex();
    DiskIndex index;
    for (auto _ : state)
        index.save();
    state.counters["bytes"] = (double) indexFile().getSize();
}
BENCHMARK (saveLargeIndex)->Unit (benchmark::kMillisecond);
} // namespace

int main (int argc, char** argv)
{
    // The index lives beside the per-user settings: keep both in a HOME of this run's own.
    const juce::TemporaryFile temporaryHome;
    if (! temporaryHome.getFile().createDirectory()
        || setenv ("HOME", temporaryHome.getFile().getFullPathName().toRawUTF8(), 1) != 0)
        return 1;

    {
        juce::ScopedJuceInitialiser_GUI juce;
        benchmark::Initialize (&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    temporaryHome.getFile().deleteRecursively();
    return 0;
}
