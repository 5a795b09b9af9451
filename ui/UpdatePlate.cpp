/*
 * Draws the update notice, a rounded plate with a lit LED and two lines of text, and reports
 * clicks on it. The owner's versionText is shortened only while painting, so the field keeps the
 * full version.
 */
#include "ui/UpdatePlate.h"

#include "ui/Palette.h"
#include "ui/PanelArt.h"

namespace ui
{
namespace
{
constexpr float corner = 3.0f;
constexpr float ledX = 12.5f;
constexpr float ledRadius = 3.0f;
constexpr float textX = 28.5f;
constexpr float firstLineShare = 0.55f; // of the inner height
constexpr float firstLineFont = 9.5f;
constexpr float secondLineFont = 7.5f;
constexpr int maxShownVersion = 12; // characters: the plate's first line still fits
} // namespace

juce::String shownVersion (const juce::String& version)
{
    if (version.length() <= maxShownVersion)
        return version;
    return version.substring (0, maxShownVersion - 1) + juce::String::charToString (0x2026);
}

UpdatePlate::UpdatePlate() = default;

UpdatePlate::~UpdatePlate() = default;

// A release after a drag is ignored, and so is a click while no callback is set.
void UpdatePlate::mouseUp (const juce::MouseEvent& event)
{
    if (! event.mouseWasDraggedSinceMouseDown() && onClick != nullptr)
        onClick();
}

void UpdatePlate::paint (juce::Graphics& g)
{
    // The half-pixel inset centres the one-pixel outline on whole pixels; the clamp keeps a plate
    // without size from getting a negative width.
    const auto w = juce::jmax (static_cast<float> (getWidth()) - 1.0f, 0.0f);
    const auto h = juce::jmax (static_cast<float> (getHeight()) - 1.0f, 0.0f);
    const juce::Rectangle<float> plate (0.5f, 0.5f, w, h);

    g.setColour (palette::updatePlate);
    g.fillRoundedRectangle (plate, corner);
    g.setColour (palette::updatePlateOutline);
    g.drawRoundedRectangle (plate, corner, 1.0f);

    const float middle = h * 0.5f + 0.5f;
    drawLed (g, { ledX, middle }, true, ledRadius);

    // Starting at textX, this width ends the text 4 pixels inside the plate's right edge.
    const auto textWidth = juce::jmax (juce::jmax (w - 24.0f, 0.0f) - 8.0f, 0.0f);
    drawPanelText (g, "UPDATE AVAILABLE: VERSION " + shownVersion (versionText),
                   { textX, 0.5f, textWidth, h * firstLineShare }, firstLineFont, juce::Justification::centredLeft,
                   palette::linkText);
    drawPanelText (g, "CLICK TO DOWNLOAD", { textX, middle, textWidth, juce::jmax (h + 0.5f - middle, 0.0f) },
                   secondLineFont, juce::Justification::centredLeft, palette::quietInk);
}
} // namespace ui
