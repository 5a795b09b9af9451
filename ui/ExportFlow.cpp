// OrvanePanel's EXPORT WAV: choosing a folder and writing the memory's tones into a sub-folder of it.
#include "memory/ToneExport.h"
#include "platform/DocumentsFolder.h"
#include "ui/OrvanePanel.h"

namespace
{
/** The sub-folder a memory's tones go into: the memory name's file name without its extension.
    Names made only of dots or starting with "~" would resolve to the chosen folder, its parent or
    a home folder, and an existing folder's WAV files there would be replaced: they become "untitled". */
juce::File exportTarget (const juce::File& chosen, const juce::String& memoryName)
{
    const auto fileName = memoryName.replaceCharacter ('/', '\\').fromLastOccurrenceOf ("\\", false, false);
    const auto stem = fileName.containsChar ('.') ? fileName.upToLastOccurrenceOf (".", false, false) : fileName;
    auto folderName = orvane::exportFileStem (stem);

    if (folderName.containsOnly (".") || folderName.startsWithChar ('~')
        || chosen.getChildFile (folderName).getParentDirectory() != chosen)
        folderName = "untitled";

    auto target = chosen.getChildFile (folderName);

    // A link there could lead anywhere: the tones go into a real folder beside it instead.
    for (int n = 2; target.isSymbolicLink(); ++n)
        target = chosen.getChildFile (folderName + " (" + juce::String (n) + ")");
    return target;
}
} // namespace

void OrvanePanel::exportWav()
{
    if (processor.getMemory() == nullptr)
        return;

    folderChooser = std::make_unique<juce::FileChooser> ("Choose a folder for the exported WAV files",
                                                         orvane::platform::documentsFolder(), juce::String());

    // Hosts close editors at any moment, also while the dialog is open.
    folderChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                                [panel = juce::Component::SafePointer<OrvanePanel> (this)] (
                                    const juce::FileChooser& chooser)
                                {
                                    if (panel != nullptr)
                                        panel->exportTonesTo (chooser);
                                });
}

void OrvanePanel::exportTonesTo (const juce::FileChooser& chooser)
{
    exportTonesTo (chooser.getResult());
}

void OrvanePanel::exportTonesTo (const juce::File& chosen)
{
    const auto memory = processor.getMemory();
    if (memory == nullptr || chosen == juce::File())
        return;

    const auto target = exportTarget (chosen, processor.getMemoryName());
    const auto written = orvane::exportAllTones (*memory, target);
    showInfoBox ("Export complete", juce::String (written) + " tones written to\n" + target.getFullPathName());
}

void OrvanePanel::showInformationBox (const juce::String& title, const juce::String& text)
{
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, title, text);
}
