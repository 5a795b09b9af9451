// Reads arbitrary bytes as update.xml and as an update manifest: neither reader may crash, hang
// or overflow, a "checked" time is always one the due check can subtract, and a manifest that
// is refused carries no text.

#include "fuzz/FuzzTarget.h"
#include "update/ManifestFetch.h"
#include "update/UpdateState.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const juce::MemoryBlock bytes (data, size);

    const auto state = orvane::updatestate::parse (bytes);
    const auto checked = orvane::updatestate::checkedTime (state.get());
    FUZZ_CHECK (checked >= 0 && checked < 1'000'000'000'000'000'000);

    const auto manifest = orvane::ManifestFetch::parse (bytes);
    if (! manifest.ok)
        FUZZ_CHECK (manifest.version.isEmpty() && manifest.url.isEmpty() && manifest.notes.isEmpty());
    return 0;
}
