// Reading the settings file when a host opens the library: a favourites list of 256 KB, and a
// file at the size cap. Runs in library_bench's temporary HOME, so the settings are never the user's.

#include "library/AppSettings.h"

#include <benchmark/benchmark.h>

namespace
{
/** A settings file of just under the given size, as the library writes it: one favourites
    value, whose tabs and line feeds are written as character references. */
void writeSettingsOfSize (juce::int64 bytes)
{
    juce::StringArray lines;
    for (juce::int64 size = 200; size < bytes;)
    {
        const auto line = "/disks/Library " + juce::String (lines.size()) + "/Disk.img\t0\tDISK "
                          + juce::String (lines.size());
        size += line.length() + 11; // "&#9;" twice and "&#10;"
        lines.add (line);
    }
    const auto text = orvane::settingsfile::write ({ { "favourites", lines.joinIntoString ("\n") } });

    const auto folder = juce::File ("~/OrvanePlayer");
    folder.createDirectory();
    folder.getChildFile ("OrvanePlayer.settings").replaceWithText (text);
}

void readSettings (benchmark::State& state)
{
    writeSettingsOfSize (state.range (0) * 1024);
    for (auto _ : state)
    {
        orvane::AppSettings settings;
        benchmark::DoNotOptimize (settings.getLastFolder());
    }
    juce::File ("~/OrvanePlayer").deleteRecursively();
}
BENCHMARK (readSettings)->Arg (256)->Arg (8192)->Unit (benchmark::kMillisecond);
} // namespace
