// Reads arbitrary bytes as the disk index file: whatever it holds, the index keeps only
// absolute paths and exactly 16 patch and 32 tone names a volume, and writes back what it read.

#include "fuzz/FuzzTarget.h"
#include "library/IndexFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    namespace indexfile = orvane::indexfile;

    const auto read = indexfile::read (reinterpret_cast<const char*> (data), size);
    if (! read.has_value())
        return 0;
    const auto& entries = *read;
    for (const auto& [path, entry] : entries)
    {
        FUZZ_CHECK (path == entry.path);
        FUZZ_CHECK (juce::File::isAbsolutePath (path));
        for (const auto& volume : entry.volumes)
        {
            FUZZ_CHECK (volume.patches().size() == indexfile::patchCount);
            FUZZ_CHECK (volume.tones().size() == indexfile::toneCount);
        }
    }

    const auto text = indexfile::write (entries);
    const auto again = indexfile::read (text);
    FUZZ_CHECK (again.has_value() && indexfile::write (*again) == text);
    return 0;
}
