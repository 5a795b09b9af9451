#include "platform/DocumentsFolder.h"

namespace orvane::platform
{

juce::File documentsFolder()
{
    // The XDG documents folder (user-dirs.dirs), else ~/Documents.
    const auto folder = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    return folder.isDirectory() ? folder : juce::File();
}

} // namespace orvane::platform
