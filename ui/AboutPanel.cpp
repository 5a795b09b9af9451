/*
 * Shows an overlay card with build details, a contact link and, when the shared update checker
 * knows of one, a link to a newer version. The constructor sets up what stays fixed and leaves the
 * panel hidden. show() reads the checker once per call, so news that arrives while the card is
 * open appears only at the next show(). It also records the focused component, which close() needs
 * to hand the focus back. Layout, painting and the outside-click test share cardBounds(), so they
 * agree on where the card is.
 */
#include "ui/AboutPanel.h"

#include "platform/UrlLauncher.h"
#include "ui/KeyboardFocus.h"
#include "ui/Palette.h"
#include "ui/PanelArt.h"
#include "ui/UpdatePlate.h"
#include "update/UpdateChecker.h"

#include <cmath>
#include <iterator>

namespace ui
{
namespace
{
constexpr int cardWidth = 540;
constexpr int cardHeight = 380;

// Set at build time; when empty, both the link and its CONTACT label stay hidden.
const juce::String contactEmail (ORVANE_CONTACT_EMAIL);
} // namespace

const char* const AboutPanel::description =
    "Reads Roland W-30, S-550 and S-50 floppy, hard disk and CD-ROM images and plays their patches, tones and "
    "Part Sets.\n\n"
    "Free software under the GPLv3 or later, built with JUCE (GPLv3 or commercial).\n\n"
    "Roland and W-30 are trademarks of Roland Corporation. This software is not affiliated with, or endorsed "
    "by, Roland.";

namespace
{
/** Release notes as one may show them: control characters become blanks, and bidirectional
    overrides, embeddings, isolates and marks go, so nothing can reorder the text around them. */
juce::String plainNotes (const juce::String& notes)
{
    // Line breaks count as control characters, so the notes become one paragraph: "A", CR, LF, "B"
    // gives "A", two blanks, "B". Notes with nothing else in them end up empty after the trim,
    // which show() checks for.
    juce::String plain;
    for (auto p = notes.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F);
        const bool bidi = (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E || c == 0x200F
                          || c == 0x061C;
        if (control)
            plain << ' ';
        else if (! bidi)
            plain << juce::String::charToString (c);
    }
    return plain.trim();
}

juce::String formatName (juce::AudioProcessor::WrapperType type)
{
    // By the wrapper type's value, so a type this list does not know shows nothing.
    static const char* const names[] = { "DEV", "VST", "VST3", "AU", "AUv3", "AAX", "Standalone", "Unity", "LV2" };
    // The order of the names must follow JUCE's enum, which starts with the undefined type at 0: 3
    // gives "AU", 8 gives "LV2" and 9 an empty string.
    const auto index = static_cast<int> (type);
    return juce::isPositiveAndBelow (index, static_cast<int> (std::size (names))) ? names[index] : "";
}

void drawBadge (LcdCanvas& canvas, int x, int y, const juce::String& label)
{
    // Centres the label at 6 dots per character: "W-30" takes 24 of 42, so its text starts at x +
    // 10, and "S-550" takes 30 and starts at x + 7. A label over 7 characters would not fit.
    constexpr int width = 42;
    canvas.fillRect (x, y, width, 9, true);
    canvas.drawText (x + 1 + (width - 6 * label.length()) / 2, y + 1, label, false, 1);
}
} // namespace

AboutPanel::InfoLcd::InfoLcd (const juce::String& formatName) : LcdScreen (240, 64, 2.0f), format (formatName)
{
}

void AboutPanel::InfoLcd::render (LcdCanvas& canvas)
{
    canvas.drawText (2, 2, "Orvane DISK WORKSTATION", true, 1);
    canvas.drawHLine (0, 239, 11);
    canvas.drawText (2, 14, juce::String ("VERSION ") + orvane::UpdateChecker::currentVersion, true, 2);
    // The cuts drop the year and the seconds. Both macros give the time this source file was
    // compiled, so rebuilding other files alone leaves it unchanged.
    canvas.drawText (2, 32,
                     "BUILT " + juce::String (__DATE__).substring (0, 6) + " "
                         + juce::String (__TIME__).substring (0, 5),
                     true, 1);
    canvas.drawText (2, 41, "FORMAT " + format, true, 1);
    drawBadge (canvas, 149, 31, "W-30");
    drawBadge (canvas, 194, 31, "S-550");
    drawBadge (canvas, 149, 41, "S-50");
    drawBadge (canvas, 194, 41, "HFE");
}

void AboutPanel::Link::clicked()
{
    // Not the framework's own launch, which goes through a shell on Linux.
    orvane::platform::openUrl (target);
}

AboutPanel::AboutPanel (juce::AudioProcessor::WrapperType wrapperType)
    : info (formatName (wrapperType)), updateChecker (orvane::UpdateChecker::getShared())
{
    addAndMakeVisible (info);
    addAndMakeVisible (closeKey);
    closeKey.onClick = [this] { close(); };

    updateLink.setFont (juce::Font (12.0f, juce::Font::bold), false, juce::Justification::centredLeft);
    updateLink.setColour (juce::HyperlinkButton::textColourId, palette::updateLinkText);
    // Added without being made visible: show() decides that each time.
    addChildComponent (updateLink);

    contactLink.setButtonText (contactEmail);
    contactLink.target = "mailto:" + contactEmail;
    contactLink.setFont (juce::Font (12.0f), false, juce::Justification::centredLeft);
    contactLink.setColour (juce::HyperlinkButton::textColourId, palette::linkText);
    contactLink.setTooltip ("Send an email");
    addChildComponent (contactLink);
    contactLink.setVisible (contactEmail.isNotEmpty());

    // Lets the panel itself take the focus in show(), so that keyPressed() receives Escape.
    setWantsKeyboardFocus (true);
    setVisible (false);
}

AboutPanel::~AboutPanel() = default;

void AboutPanel::show()
{
    const bool available = updateChecker->isUpdateAvailable();
    if (available)
    {
        // The notes go whole into the tooltip: in the link they would be cut after a few words.
        const auto notes = plainNotes (updateChecker->getNotes());
        const auto version = updateChecker->getLatestVersion();
        const auto url = updateChecker->getDownloadUrl();
        updateLink.setButtonText ("Version " + shownVersion (version) + " is available: download");
        updateLink.target = url.toString (true);
        updateLink.setTooltip (notes.isEmpty() ? juce::String ("Open the download page")
                                               : "Open the download page\n" + notes);
    }
    updateLink.setVisible (available);

    // Only when opening: a second show() on an open card would otherwise record a component of the
    // card itself, and close() would return the focus there.
    if (! isVisible())
        focusBeforeShowing = getCurrentlyFocusedComponent();
    repaint();
    setVisible (true);
    toFront (true); // and takes the keyboard focus
}

void AboutPanel::close()
{
    // Hiding alone hands the focus to the panel's first focusable child.
    if (hasKeyboardFocus (true))
        giveFocusBack (focusBeforeShowing);
    // If the focus has already moved outside the panel, it stays where it is and the card is just
    // hidden.
    setVisible (false);
}

juce::Rectangle<int> AboutPanel::cardBounds() const
{
    // Centred: a panel 1000 wide puts the card at x = 230. In a panel smaller than the card the
    // origin turns negative and the edges are cut off.
    return { (getWidth() - cardWidth) / 2, (getHeight() - cardHeight) / 2, cardWidth, cardHeight };
}

void AboutPanel::mouseDown (const juce::MouseEvent& event)
{
    // Clicks on the links, the key or the screen go to those children, so this sees only the shade
    // and the bare card.
    if (! cardBounds().contains (event.getPosition()))
        close();
}

bool AboutPanel::keyPressed (const juce::KeyPress& key)
{
    // An unhandled key returns false, so JUCE offers it to the parent components; a handled Escape
    // stops here.
    if (! isPlainEscape (key))
        return false;

    close();
    return true;
}

void AboutPanel::resized()
{
    // Offsets are from the card's corner, and paint() uses the same origin, so a piece moved here
    // may need its painted surroundings moved too.
    const auto card = cardBounds();
    info.setBounds (card.getX() + 19, card.getY() + 93, 502, 150);
    closeKey.setBounds (card.getX() + 450, card.getY() + 319, 68, 54);
    updateLink.setBounds (card.getX() + 28, card.getY() + 328, 330, 20);
    contactLink.setBounds (card.getX() + 76, card.getY() + 350, 260, 20);
}

void AboutPanel::paint (juce::Graphics& g)
{
    const auto card = cardBounds().toFloat();
    const auto cx = card.getX();
    const auto cy = card.getY();

    g.fillAll (palette::aboutShade);
    juce::DropShadow (palette::aboutShadow, 24, { 0, 10 }).drawForRectangle (g, cardBounds());

    g.setGradientFill (
        juce::ColourGradient (palette::aboutCardTop, cx, cy, palette::aboutCardBottom, cx, cy + cardHeight, false));
    g.fillRoundedRectangle (card, 6.0f);
    g.setColour (palette::aboutCardOutline);
    g.drawRoundedRectangle (card.reduced (0.5f), 6.0f, 1.0f);
    g.setColour (palette::aboutCardShine);
    // Starts after the 6-pixel corner radius and stops before the other one: 540 - 2 * 6 = 528.
    g.fillRect (cx + 6.0f, std::trunc (cy) + 1.0f, 528.0f, 1.0f);

    drawLogo (g, { cx + 30.0f, cy + 18.0f }, 30.0f);
    drawSectionPlate (g, { cx + 20.0f, cy + 84.0f, 500.0f, 165.0f }, "ABOUT");

    g.setColour (palette::quietInk);
    g.setFont (juce::Font (11.0f));
    g.drawFittedText (description, juce::roundToInt (cx + 30.0f), juce::roundToInt (cy + 256.0f), 400, 76,
                      juce::Justification::topLeft, 8, 1.0f);

    // Sits beside contactLink: the label ends at 30 + 44 = 74, just before the link at 76, and
    // both are centred on y = 360.
    if (contactEmail.isNotEmpty())
        drawPanelText (g, "CONTACT", { cx + 30.0f, cy + 354.0f, 44.0f, 12.0f }, 8.5f, juce::Justification::centredLeft,
                       palette::quietInk);
}
} // namespace ui
