// The disk index's first look at 2 MB HFE files that are not in the page cache, as after a
// restart or in a collection larger than memory: what a scan reads from the disk is what counts.
// Each round writes the files' pages out and drops them before it is timed.

#include "library/DiskIndex.h"
#include "support/HfeBuilder.h"
#include "support/MemoryImageBuilder.h"
#include "support/VolumeImageBuilder.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

namespace
{
constexpr int coldFileCount = 300;

bool dropFromPageCache (const juce::File& file)
{
    const auto fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY);
    if (fd < 0)
        return false;
    const bool dropped = ::fdatasync (fd) == 0 && ::posix_fadvise (fd, 0, 0, POSIX_FADV_DONTNEED) == 0;
    ::close (fd);
    return dropped;
}

/** Standard-size HFE files of one sound disk, in the bench's own HOME. */
const juce::Array<juce::File>& standardHfeFiles()
{
    static const auto files = []
    {
        orvane::test::MemoryImageBuilder disk;
        disk.tone (0).name ("TONE").blocks (0, 0, 1).sine (64.0);
        for (int p = 0; p < 16; ++p)
            disk.patch (p).name ("PATCH " + std::to_string (p)).mapA (0);
        const auto hfe = orvane::test::HfeBuilder::fromImage (disk.build()).standardSize().build();

        const auto folder = juce::File ("~").getChildFile ("cold hfe");
        folder.createDirectory();
        juce::Array<juce::File> written;
        for (int i = 0; i < coldFileCount; ++i)
        {
            written.add (folder.getChildFile ("disk" + juce::String (i) + ".hfe"));
            orvane::test::writeFile (written.getReference (i), hfe);
        }
        return written;
    }();
    return files;
}

/** Bytes this process has had read from the storage so far. */
double storageBytesRead()
{
    return juce::File ("/proc/self/io")
        .loadFileAsString()
        .fromFirstOccurrenceOf ("read_bytes:", false, false)
        .getDoubleValue();
}

void firstScanOfStandardHfeFilesFromDisk (benchmark::State& state)
{
    const auto& files = standardHfeFiles();
    const orvane::DiskIndex index;
    double storageBytes = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        for (const auto& file : files)
            if (! dropFromPageCache (file))
            {
                state.SkipWithError ("the files could not be dropped from the page cache");
                return;
            }
        storageBytes -= storageBytesRead();
        state.ResumeTiming();

        for (const auto& file : files)
            benchmark::DoNotOptimize (index.scanFile (file));

        state.PauseTiming();
        storageBytes += storageBytesRead();
        state.ResumeTiming();
    }
    state.SetItemsProcessed (state.iterations() * files.size()); // disks
    state.counters["file MB"] = (double) files.getFirst().getSize() / 1e6;
    state.counters["MB read per file"] = storageBytes / 1e6 / (double) (state.iterations() * files.size());
}
BENCHMARK (firstScanOfStandardHfeFilesFromDisk)->Unit (benchmark::kMillisecond)->UseRealTime();
} // namespace
