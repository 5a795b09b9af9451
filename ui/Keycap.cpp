#include "ui/Keycap.h"

#include "ui/Palette.h"
#include "ui/PanelArt.h"

#include <algorithm>

namespace ui
{
namespace
{
// Design pixels: 6 beside the cap, 15 above it (the LED row), 20 below it
// (the caption row); the cap drops 1 pixel while pressed.
constexpr float capSide = 6.0f;
constexpr float capTop = 15.0f;
constexpr float capTopPressed = 16.0f;
constexpr float capMargins = 35.0f;
constexpr float capCorner = 2.5f;
constexpr float ledY = 7.0f;
constexpr float ledRadius = 2.6f;
constexpr float captionRowHeight = 17.0f;
constexpr float captionFontHeight = 8.0f;
} // namespace

Keycap::Keycap (const juce::String& caption, bool withLed)
    : juce::Button (caption), hasLed (withLed) // the framework's button takes the caption as name and text
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // The keys belong to the screens and lists: arrows move them, and Return must
    // not click whichever keycap was touched last.
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
}

Keycap::~Keycap() = default;

void Keycap::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    const auto top = down ? capTopPressed : capTop;
    const juce::Rectangle<float> cap { capSide, top, std::max (w - 2 * capSide, 0.0f),
                                       std::max (h - capMargins, 0.0f) };
    const auto cw = cap.getWidth(), ch = cap.getHeight();

    juce::DropShadow (palette::keycapShadow, 6, { 0, 3 }).drawForRectangle (g, cap.toNearestInt());

    g.setColour (palette::keycapBody);
    g.fillRoundedRectangle (cap, capCorner);

    const auto faceHeight = std::max (ch - (down ? 2.0f : 3.5f), 0.0f);

    if (faceHeight > 0.0f) // a gradient of zero length has no defined colours
    {
        g.setGradientFill ({ highlighted ? palette::keycapFaceTopHighlighted : palette::keycapFaceTop, capSide, top,
                             palette::keycapFaceBottom, capSide, top + faceHeight, false });
        g.fillRoundedRectangle (cap.withHeight (faceHeight), capCorner);
    }

    g.setColour (palette::keycapLip); // the lip below the face
    g.fillRect (juce::Rectangle<float> (capSide + 1.5f, top + faceHeight, std::max (cw - 3.0f, 0.0f),
                                        std::max (ch - faceHeight, 0.0f)));

    if (cw > 6.0f)
    {
        g.setColour (palette::keycapShine);
        g.fillRect (juce::Rectangle<float> (capSide + 3.0f, static_cast<float> (static_cast<int> (top)) + 1.0f,
                                            cw - 6.0f, 1.0f));
    }

    g.setColour (palette::keycapOutline);
    g.drawRoundedRectangle (cap, capCorner, 1.0f);

    if (hasLed)
        drawLed (g, { capSide + cw / 2.0f, ledY }, getToggleState(), ledRadius);

    g.setColour (isEnabled() ? palette::ink : palette::quietInk);
    g.setFont (panelFont (captionFontHeight));
    g.drawText (getButtonText(), juce::Rectangle<float> (0.0f, h - captionRowHeight, w, captionRowHeight),
                juce::Justification::centred, false);
}
} // namespace ui
