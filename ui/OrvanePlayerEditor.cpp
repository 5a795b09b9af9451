#include "ui/OrvanePlayerEditor.h"

#include "platform/EmbeddedWindow.h"

namespace
{
constexpr float minScale = 0.667f;
constexpr float maxScale = 2.0f;
} // namespace

OrvanePlayerEditor::OrvanePlayerEditor (OrvanePlayerProcessor& owner)
    : juce::AudioProcessorEditor (owner), playerProcessor (owner), panel (owner)
{
    // Read before setResizeLimits: it resizes the empty editor to the minimum,
    // and resized() would overwrite the stored scale.
    const auto scale = juce::jlimit (minScale, maxScale, playerProcessor.editorScale);

    addAndMakeVisible (panel);
    setResizable (true, true);
    setResizeLimits (626, 466, 1880, 1400);
    getConstrainer()->setFixedAspectRatio (static_cast<double> (OrvanePanel::designWidth) / OrvanePanel::designHeight);
    setSize (juce::roundToInt (OrvanePanel::designWidth * scale), juce::roundToInt (OrvanePanel::designHeight * scale));
}

OrvanePlayerEditor::~OrvanePlayerEditor() = default;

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
    playerProcessor.editorScale = scale;
}

void OrvanePlayerEditor::parentHierarchyChanged()
{
    // Inside a host's window, the panel's components take keyboard focus by clicks alone.
    if (auto* peer = getPeer())
        orvane::platform::ignoreNativeFocusChanges (*peer);
}
