// The floppy normaliser on arbitrary bytes, and the HFE decoder (whole and records only) on
// the same bytes stamped with the HFE signature, so every input reaches the MFM scanner too.

#include "diskimage/FloppyImage.h"
#include "fuzz/FuzzTarget.h"
#include "memory/DiskLayout.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace
{
constexpr char hfeSignature[] = "HXCPICFE";
constexpr char hfeV3Signature[] = "HXCHFEV3";
constexpr size_t signatureLength = 8;

bool startsWith (const uint8_t* data, size_t size, const char* signature)
{
    return size >= signatureLength && std::memcmp (data, signature, signatureLength) == 0;
}

/** Either a whole memory image and no error, or nothing and a reason. */
void checkResult (const std::vector<uint8_t>& image, const std::string& error)
{
    if (image.empty())
        FUZZ_CHECK (! error.empty());
    else
        FUZZ_CHECK (image.size() == (size_t) orvane::memory::layout::imageSize && error.empty());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes (data, data + size);

    std::string error;
    const auto image = orvane::normaliseFloppyImage (bytes, error);
    checkResult (image, error);

    // A signed input already went through the decoder above.
    auto hfeError = error;
    if (! startsWith (data, size, hfeSignature) && ! startsWith (data, size, hfeV3Signature))
    {
        std::copy_n (hfeSignature, std::min (size, signatureLength), bytes.begin());
        hfeError.clear();
        checkResult (orvane::decodeHfeImage (bytes, hfeError), hfeError);
    }

    // The records alone are refused only as the whole image is.
    constexpr auto recordBytes = (size_t) orvane::memory::layout::waveBanks;
    std::string recordsError;
    const auto records = orvane::decodeHfeSectors (bytes, recordBytes, recordsError);
    if (records.empty())
        FUZZ_CHECK (! recordsError.empty() && recordsError == hfeError);
    else
        FUZZ_CHECK (records.size() == recordBytes && recordsError.empty());
    return 0;
}
