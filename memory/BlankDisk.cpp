#include "memory/BlankDisk.h"

#include "memory/DiskLayout.h"

#include <OrvaneCoreData.h>
#include <juce_core/juce_core.h>

namespace orvane::memory
{

namespace
{
std::vector<uint8_t> inflateBlankImage()
{
    juce::MemoryInputStream packed (OrvaneCoreData::orvane_blank_disk_bin_gz,
                                    static_cast<std::size_t> (OrvaneCoreData::orvane_blank_disk_bin_gzSize), false);
    juce::GZIPDecompressorInputStream inflater (&packed, false, juce::GZIPDecompressorInputStream::gzipFormat);

    // One byte of headroom shows a resource that inflates too long.
    std::vector<uint8_t> image (layout::imageSize + 1, 0);
    const auto inflated = inflater.read (image.data(), static_cast<int> (image.size()));
    jassert (inflated == layout::imageSize);
    juce::ignoreUnused (inflated);

    image.resize (layout::imageSize);
    return image;
}
} // namespace

const std::vector<uint8_t>& blankImage()
{
    // Inflated once: the library's panes and every volume area start from it.
    static const auto blank = inflateBlankImage();
    return blank;
}

std::vector<uint8_t> makeBlankImage()
{
    return blankImage();
}

std::vector<uint8_t> newMemoryImage()
{
    return makeBlankImage();
}

} // namespace orvane::memory
