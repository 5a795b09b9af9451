#include "ui/OrvanePlayerEditor.h"

#include "platform/EmbeddedWindow.h"

namespace
{
constexpr float minScale = 0.667f;
constexpr float maxScale = 2.0f;

/** Ardour hands the window manager the size its plug-in window opens at as that window's smallest,
    and its views' later size requests do not lower it. JUCE 7.0.5 tells Ardour by its file name
    on Linux only; this is the same test on every platform. */
bool hostKeepsTheOpeningSizeAsSmallest()
{
    return juce::File (juce::PluginHostType::getHostPath()).getFileName().containsIgnoreCase ("Ardour");
}
} // namespace

OrvanePlayerEditor::OrvanePlayerEditor (OrvanePlayerProcessor& owner)
    : juce::AudioProcessorEditor (owner), playerProcessor (owner), panel (owner)
{
    // Read before setResizeLimits: it resizes the empty editor to the minimum,
    // and resized() would overwrite the stored scale.
    chosenScale = juce::jlimit (minScale, maxScale, playerProcessor.getEditorScale());
    chosenSizePending = chosenScale > 1.0f && hostKeepsTheOpeningSizeAsSmallest();
    const auto openingScale = chosenSizePending ? 1.0f : chosenScale;

    addAndMakeVisible (panel);
    setResizable (true, true);
    setResizeLimits (626, 466, 1880, 1400);
    getConstrainer()->setFixedAspectRatio (static_cast<double> (OrvanePanel::designWidth) / OrvanePanel::designHeight);
    setSize (juce::roundToInt (OrvanePanel::designWidth * openingScale),
             juce::roundToInt (OrvanePanel::designHeight * openingScale));
    if (chosenSizePending)
        playerProcessor.setEditorScale (chosenScale); // clamped, and kept until the host is asked for it
    addComponentListener (this);
}

OrvanePlayerEditor::~OrvanePlayerEditor()
{
    removeComponentListener (this);
}

// The processor's one way into ui/: defined here, so that no processor file includes the panel's headers.
juce::AudioProcessorEditor* OrvanePlayerProcessor::createEditor()
{
    return new OrvanePlayerEditor (*this);
}

void OrvanePlayerEditor::resized()
{
    panel.setBounds (0, 0, OrvanePanel::designWidth, OrvanePanel::designHeight);

    // A zero width would give a singular transform and store scale 0.
    if (getWidth() <= 0)
        return;

    const auto scale = static_cast<float> (getWidth()) / static_cast<float> (OrvanePanel::designWidth);
    panel.setTransform (juce::AffineTransform::scale (scale));
    // Until the host has been asked for the chosen size, that size is the one to keep.
    if (! chosenSizePending)
        playerProcessor.setEditorScale (scale);
}

void OrvanePlayerEditor::parentHierarchyChanged()
{
    // Inside a host's window, the panel's components take keyboard focus by clicks alone.
    if (auto* peer = getPeer())
        orvane::platform::ignoreNativeFocusChanges (*peer);

    // Asked later, once the host has taken the opening size for its window.
    if (chosenSizePending && getPeer() != nullptr)
        juce::MessageManager::callAsync (
            [editor = juce::Component::SafePointer<OrvanePlayerEditor> (this)]
            {
                if (editor != nullptr)
                    editor->takeChosenSize();
            });
}

void OrvanePlayerEditor::takeChosenSize()
{
    if (! chosenSizePending)
        return;

    chosenSizePending = false;
    setSize (juce::roundToInt (OrvanePanel::designWidth * chosenScale),
             juce::roundToInt (OrvanePanel::designHeight * chosenScale));
}

// Called once the editor's parent has been told of the new size, that is once the framework's
// VST3 wrapper has asked the host for it. That wrapper's window, the editor's parent on the
// desktop, takes the size only when the host answers with onSize; a host that resizes its own
// window and then calls nothing would show the panel cropped in a window of the old size. So the
// window follows the editor here; an onSize the host sends later still sets both.
void OrvanePlayerEditor::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    auto* window = getParentComponent();
    if (! wasResized || window == nullptr || ! window->isOnDesktop())
        return;

    const auto covered = window->getLocalArea (this, getLocalBounds());
    if (covered.getWidth() != window->getWidth() || covered.getHeight() != window->getHeight())
        window->setSize (covered.getWidth(), covered.getHeight());
}
