/*
 * Splits the system's packed string of drive roots into entries, leaving out roots that are not
 * folders just now, such as an optical drive without a disc.
 */
#include "platform/Drives.h"

#include <windows.h>

namespace orvane::platform
{

juce::Array<Drive> listDrives()
{
    // "C:\", "D:\", ... each ended by a zero, the list by a second zero.
    WCHAR roots[512] = {};
    const auto length = GetLogicalDriveStringsW ((DWORD) juce::numElementsInArray (roots) - 1, roots);
    // A length beyond the buffer is the size needed, not a filled list.
    if (length == 0 || length >= juce::numElementsInArray (roots))
        return {};

    juce::Array<Drive> drives;
    for (const WCHAR* root = roots; *root != 0; root += wcslen (root) + 1)
    {
        const juce::File folder { juce::String (root) };
        if (! folder.isDirectory())
            continue;

        WCHAR label[MAX_PATH + 1] = {};
        // A drive whose label cannot be read stays in the list, unlabelled.
        if (! GetVolumeInformationW (root, label, MAX_PATH + 1, nullptr, nullptr, nullptr, nullptr, 0))
            label[0] = 0;
        drives.add ({ folder, juce::String (label) });
    }
    return drives;
}

} // namespace orvane::platform
