// The disk index: scanning a tree of images, searching and storing an index of 30,000
// volumes, reading and searching a whole collection's of 250,000. Runs with a temporary
// HOME, so the index file is never the user's.

#include "LargeIndex.h"
#include "library/DiskIndex.h"
#include "support/HfeBuilder.h"
#include "support/MemoryImageBuilder.h"
#include "support/VolumeImageBuilder.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

#include <unistd.h>

#include <juce_events/juce_events.h>

namespace
{
using orvane::DiskIndex;
using orvane::test::VolumeImageBuilder;

constexpr int floppyCount = 2000;
constexpr int hfeCount = 300;
constexpr int standardHfeCount = 100; // 2 MB each
constexpr int imageAreas = 500;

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

enum class Form
{
    raw,
    hfe,         // sectors with short gaps: about 0.9 MB
    standardHfe, // tracks of standard length, as disk tools write them: 2 MB
};

/** Floppies of one form, ten to a folder, three folders deep. */
juce::File makeTree (const juce::String& name, int count, Form form)
{
    const auto root = home().getChildFile (name);
    for (int i = 0; i < count; ++i)
    {
        const auto folder = root.getChildFile ("set " + juce::String (i / 10)).getChildFile ("a/b");
        folder.createDirectory();
        const auto image = soundDisk (i);
        auto hfe = orvane::test::HfeBuilder::fromImage (image);
        if (form == Form::standardHfe)
            hfe.standardSize();
        orvane::test::writeFile (folder.getChildFile ("disk" + juce::String (i)
                                                      + (form == Form::raw ? ".img" : ".hfe")),
                                 form == Form::raw ? image : hfe.build());
    }
    return root;
}

const juce::File& floppyTree()
{
    static const juce::File tree = makeTree ("floppies", floppyCount, Form::raw);
    return tree;
}

const juce::File& hfeTree()
{
    static const juce::File tree = makeTree ("hfe", hfeCount, Form::hfe);
    return tree;
}

const juce::File& standardHfeTree()
{
    static const juce::File tree = makeTree ("standard hfe", standardHfeCount, Form::standardHfe);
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

void firstScanOfStandardHfeFiles (benchmark::State& state)
{
    firstScan (state, standardHfeTree(), standardHfeCount);
}
BENCHMARK (firstScanOfStandardHfeFiles)->Unit (benchmark::kMillisecond)->UseRealTime();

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

/** A whole scan, its save included, that finds nothing new, beside an index of 30,000 volumes. */
void unchangedRescanBesideLargeIndex (benchmark::State& state)
{
    orvane::bench::writeLargeIndex();
    DiskIndex index;
    index.load();
    scanTree (index);
    index.save();
    for (auto _ : state)
    {
        scanTree (index);
        index.save();
    }
}
BENCHMARK (unchangedRescanBesideLargeIndex)->Unit (benchmark::kMillisecond)->UseRealTime();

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

void searchLargeIndex (benchmark::State& state, const char* query)
{
    orvane::bench::writeLargeIndex();
    DiskIndex index;
    index.load();
    size_t hits = 0;
    for (auto _ : state)
        hits = index.search (query, {}).size();
    state.counters["hits"] = (double) hits;
}
BENCHMARK_CAPTURE (searchLargeIndex, oneWordRare, "zither")->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (searchLargeIndex, twoWordsRare, "piano zither")->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (searchLargeIndex, twoWords, "piano 17")->Unit (benchmark::kMillisecond);

void loadLargeIndex (benchmark::State& state)
{
    orvane::bench::writeLargeIndex();
    DiskIndex index;
    for (auto _ : state)
        index.load();
    state.counters["bytes"] = (double) indexFile().getSize();
}
BENCHMARK (loadLargeIndex)->Unit (benchmark::kMillisecond);

/** What the process holds in memory now, in bytes; 0 where the system does not say. */
double residentBytes()
{
    const auto statm = juce::StringArray::fromTokens (juce::File ("/proc/self/statm").loadFileAsString(), " ", "");
    return statm[1].getDoubleValue() * (double) getpagesize(); // resident pages
}

/** A real collection's index, 250,000 floppies, read by a new index: the time and what the
    index holds in memory once read. */
void loadIndexOf250000Volumes (benchmark::State& state)
{
    orvane::bench::writeLargeIndex (orvane::bench::collectionVolumes);
    size_t hits = 0;
    double resident = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto index = std::make_unique<DiskIndex>();
        const auto before = residentBytes();
        state.ResumeTiming();
        index->load();
        state.PauseTiming();
        resident = residentBytes() - before;
        hits = index->search ("piano", {}).size();
        index.reset();
        state.ResumeTiming();
    }
    state.counters["bytes"] = (double) indexFile().getSize();
    state.counters["residentMB"] = resident / (1 << 20);
    state.counters["hits"] = (double) hits; // 0 when the file was refused
}
BENCHMARK (loadIndexOf250000Volumes)->Unit (benchmark::kMillisecond)->UseRealTime();

/** A search through the whole collection that finds nothing, as each typing pause runs. */
void searchIndexOf250000Volumes (benchmark::State& state)
{
    orvane::bench::writeLargeIndex (orvane::bench::collectionVolumes);
    DiskIndex index;
    index.load();
    size_t hits = 0;
    for (auto _ : state)
        hits = index.search ("piano zzzz", {}).size();
    state.counters["hits"] = (double) hits;
}
BENCHMARK (searchIndexOf250000Volumes)->Unit (benchmark::kMillisecond);

/** The file's reader alone, on the same file. */
void readIndexFileOf250000Volumes (benchmark::State& state)
{
    orvane::bench::writeLargeIndex (250000);
    for (auto _ : state)
    {
        auto read = orvane::indexfile::readFile (indexFile());
        state.PauseTiming();
        read = {};
        state.ResumeTiming();
    }
}
BENCHMARK (readIndexFileOf250000Volumes)->Unit (benchmark::kMillisecond)->UseRealTime();

/** One changed disk beside an index of 30,000 volumes: its check, then the save. */
void saveLargeIndexAfterOneChange (benchmark::State& state)
{
    orvane::bench::writeLargeIndex();
    DiskIndex index;
    index.load();
    const auto disk = home().getChildFile ("changed.img");
    orvane::test::writeFile (disk, soundDisk (0));
    auto time = juce::Time (juce::int64 { 1700000000000 });
    for (auto _ : state)
    {
        time = time + juce::RelativeTime::seconds (1);
        disk.setLastModificationTime (time);
        index.checkFile (disk);
        index.save();
    }
    state.counters["bytes"] = (double) indexFile().getSize();
}
BENCHMARK (saveLargeIndexAfterOneChange)->Unit (benchmark::kMillisecond);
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
