#include "platform/DocumentsFolder.h"

#include <windows.h>
#include <shlobj.h>

namespace orvane::platform
{

juce::File documentsFolder()
{
    // The shell's "Documents" (CSIDL_PERSONAL), which the user may have moved.
    WCHAR path[MAX_PATH] = {};
    if (! SHGetSpecialFolderPathW (nullptr, path, CSIDL_PERSONAL, FALSE))
        return {};

    const juce::File folder { juce::String (path) };
    return folder.isDirectory() ? folder : juce::File();
}

} // namespace orvane::platform
