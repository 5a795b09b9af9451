// Opens arbitrary files as disk images and loads every area they list. The first
// input byte picks the file's extension (only ".nrg" changes how a file is read);
// the rest is the file.

#include "diskimage/DiskImage.h"
#include "fuzz/FuzzTarget.h"
#include "memory/DiskLayout.h"

#include <cstddef>
#include <cstdint>
#include <set>

namespace
{
const char* const extensions[] = { ".img", ".iso", ".nrg" };

/** One scratch file per extension for this process, removed at exit. */
struct ScratchFiles
{
    ScratchFiles()
    {
        const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory);
        for (const auto* extension : extensions)
        {
            files.add (folder.getNonexistentChildFile ("orvane-fuzz", extension, false));
            files.getReference (files.size() - 1).create();
        }
    }

    ~ScratchFiles()
    {
        for (auto& file : files)
            file.deleteFile();
    }

    juce::Array<juce::File> files;
};

void checkLoaded (const std::vector<uint8_t>& image, const juce::String& error)
{
    if (image.empty())
        FUZZ_CHECK (error.isNotEmpty());
    else
        FUZZ_CHECK (image.size() == (size_t) orvane::memory::layout::imageSize);
}

void checkRefused (const orvane::DiskImage& image, int areaIndex)
{
    juce::String error;
    FUZZ_CHECK (image.loadArea (areaIndex, error).empty() && error.isNotEmpty());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static ScratchFiles scratch;
    if (size == 0)
        return 0;

    const auto& file = scratch.files.getReference ((int) (data[0] % std::size (extensions)));
    FUZZ_CHECK (file.replaceWithData (data + 1, size - 1));

    const auto image = orvane::DiskImage::open (file);
    FUZZ_CHECK (image.path == file.getFullPathName());
    checkRefused (image, -1);
    checkRefused (image, (int) image.areas.size());

    if (image.error.isNotEmpty())
    {
        checkRefused (image, 0);
        return 0;
    }

    if (image.kind == orvane::DiskImage::floppy)
    {
        FUZZ_CHECK (image.areas.size() == 1);
        juce::String error;
        checkLoaded (image.loadArea (0, error), error);
        return 0;
    }

    FUZZ_CHECK (image.kind == orvane::DiskImage::volumeImage);
    FUZZ_CHECK (! image.areas.empty() && image.volumeNames.size() == 64);

    // An area's bytes depend only on its offset; a directory may list one offset many times.
    std::set<juce::int64> loadedOffsets;
    for (size_t i = 0; i < image.areas.size(); ++i)
    {
        const auto& area = image.areas[i];
        FUZZ_CHECK (area.isVolumeArea && area.offset > 0 && area.volumeIndex >= -1 && area.volumeIndex < 64);
        FUZZ_CHECK (area.name.isNotEmpty());
        if (! loadedOffsets.insert (area.offset).second)
            continue;

        juce::String error;
        checkLoaded (image.loadArea ((int) i, error), error);
    }
    return 0;
}
