// Reads arbitrary bytes as the settings file: whatever it holds, the reader keeps named keys
// once each and a bounded number of "pos:" keys, and what it writes back reads back the same.

#include "fuzz/FuzzTarget.h"
#include "library/SettingsFile.h"

#include <cstddef>
#include <cstdint>
#include <set>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    namespace settingsfile = orvane::settingsfile;

    const auto values = settingsfile::read (data, size);
    if (! values)
        return 0;

    std::set<juce::String> names;
    int positions = 0;
    for (const auto& [name, value] : *values)
    {
        FUZZ_CHECK (name.isNotEmpty() && names.insert (name).second);
        positions += name.startsWith (settingsfile::positionPrefix) ? 1 : 0;
    }
    FUZZ_CHECK (positions <= settingsfile::maxPositions);

    const auto text = settingsfile::write (*values);
    const auto again = settingsfile::read (text.toRawUTF8(), text.getNumBytesAsUTF8());
    FUZZ_CHECK (again && settingsfile::write (*again) == text);
    return 0;
}
