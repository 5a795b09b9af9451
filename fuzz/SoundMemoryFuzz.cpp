// Decodes arbitrary memory images (the input cut or zero-padded to 737,280 bytes)
// and plays the result: whatever a disk holds must decode into values the engine can play.

#include "fuzz/FuzzTarget.h"
#include "fuzz/MemoryChecks.h"
#include "memory/DiskLayout.h"
#include "memory/SoundMemory.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    namespace memory = orvane::memory;
    constexpr auto imageSize = (size_t) memory::layout::imageSize;

    std::vector<uint8_t> image (data, data + std::min (size, imageSize));
    image.resize (imageSize);

    std::string error;
    const auto decoded = memory::SoundMemory::fromImage (image, error, true);
    FUZZ_CHECK (decoded != nullptr && error.empty());
    FUZZ_CHECK (decoded->image == image);

    orvane::fuzz::checkDecodedRanges (*decoded);
    orvane::fuzz::checkPlayback (*decoded);

    // Without allowEmpty a memory without one playable tone is refused, with a reason.
    const bool anyPresent = std::any_of (decoded->tones.begin(), decoded->tones.end(),
                                         [] (const memory::Tone& tone) { return tone.present; });
    if (! anyPresent)
    {
        FUZZ_CHECK (memory::SoundMemory::fromImage (image, error, false) == nullptr);
        FUZZ_CHECK (! error.empty());
    }
    return 0;
}
