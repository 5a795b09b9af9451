/*
 * Drives the About panel without a window: the fixture lays one out at 940 by 700 and finds its
 * child components by type. The info screen is rendered off screen and its LCD dots are read back
 * as text. Update results go into the shared checker first and show() is called afterwards,
 * because that is when the panel takes the link's state from it. Clicks made with triggerClick()
 * arrive as messages, so those tests pump the message loop before they judge the outcome.
 */
#include "ui/AboutPanel.h"

#include "platform/UrlLauncher.h"
#include "support/LcdTextReader.h"
#include "support/MouseEvents.h"
#include "ui/RenderOffscreen.h"
#include "update/UpdateCheckerFixture.h"

#include <gtest/gtest.h>

#include <regex>

using ui::AboutPanel;

namespace
{
// Counts only children of type T: index-- stands after the null test, so the short circuit skips
// it for other types. With index 1 the first match lowers it to 0 and the second is returned. Only
// direct children are searched, and null means there were too few matches.
template <typename T>
T* findChild (juce::Component& parent, int index = 0)
{
    for (auto* child : parent.getChildren())
        if (auto* found = dynamic_cast<T*> (child); found != nullptr && index-- == 0)
            return found;
    return nullptr;
}

struct AboutPanelTest : UpdateCheckerFixture
{
    AboutPanelTest() { about.setSize (940, 700); }

    juce::HyperlinkButton& updateLink() { return *findChild<juce::HyperlinkButton> (about, 0); }

    AboutPanel about { juce::AudioProcessor::wrapperType_VST3 };
};
} // namespace

TEST_F (AboutPanelTest, CentresTheCardWithTruncatingDivision)
{
    // Centring gives (940 - 540) / 2 = 200 and (700 - 380) / 2 = 160.
    EXPECT_EQ (about.cardBounds(), juce::Rectangle<int> (200, 160, 540, 380));
    EXPECT_EQ (findChild<AboutPanel::InfoLcd> (about)->getBounds(), juce::Rectangle<int> (219, 253, 502, 150));

    about.setSize (941, 701);
    // The odd pixel is dropped: 401 / 2 = 200 and 321 / 2 = 160, so the card does not move.
    EXPECT_EQ (about.cardBounds(), juce::Rectangle<int> (200, 160, 540, 380));
    EXPECT_EQ (findChild<ui::Keycap> (about)->getBounds(), juce::Rectangle<int> (650, 479, 68, 54));
}

TEST_F (AboutPanelTest, InfoScreenShowsVersionBuildFormatAndBadges)
{
    struct Case
    {
        int wrapperType;
        const char* format;
    };
    // The wrapper types are raw numbers so that 9, a value without a format name, can be tried
    // too: the label then stands alone.
    for (const auto& c :
         { Case { 2, "FORMAT VST3" }, Case { 0, "FORMAT DEV" }, Case { 8, "FORMAT LV2" }, Case { 9, "FORMAT" } })
    {
        SCOPED_TRACE (c.wrapperType);
        AboutPanel panel (static_cast<juce::AudioProcessor::WrapperType> (c.wrapperType));
        auto& screen = *findChild<AboutPanel::InfoLcd> (panel);
        screen.setSize (502, 150);
        uitest::renderOnBlack (screen);
        const auto& canvas = screen.getCanvas();

        // 24 cells of 6 columns cover columns 2 to 145 and so stop short of the badges; trimEnd
        // drops the blank cells after the name.
        EXPECT_EQ (LcdTextReader (canvas).read (2, 41, 24).trimEnd(), c.format); // the badges start at column 149
        EXPECT_EQ (LcdTextReader (canvas).readRow (2, 2), "Orvane DISK WORKSTATION");
        EXPECT_EQ (LcdTextReader (canvas, true, 2).read (2, 14, 13), "VERSION 0.3.0");

        // 18 cells hold "BUILT ", a six-character date, a blank and hh:mm. A one-digit day is
        // padded with a blank, which the pattern accepts.
        const auto built = LcdTextReader (canvas).read (2, 32, 18);
        EXPECT_TRUE (
            std::regex_match (built.toStdString(), std::regex ("BUILT [A-Z][a-z]{2} [ 0-9][0-9] [0-9]{2}:[0-9]{2}")))
            << built;

        // ASSERT ends the test at the first gap in this full-width line, where EXPECT could report
        // 240 dots.
        for (int x = 0; x < 240; ++x)
            ASSERT_TRUE (canvas.getDot (x, 11)) << x;
        // The badges are unlit letters on lit blocks, so this reader looks for unlit dots.
        const LcdTextReader inverted (canvas, false);
        EXPECT_EQ (inverted.read (207, 42, 3), "HFE");
        EXPECT_EQ (inverted.read (201, 32, 5), "S-550");
        EXPECT_EQ (inverted.read (159, 32, 4), "W-30");
        EXPECT_EQ (inverted.read (159, 42, 4), "S-50");
    }
}

TEST_F (AboutPanelTest, ShowTakesTheUpdateLinkFromTheChecker)
{
    const auto checker = orvane::UpdateChecker::getShared();
    const juce::String tip = "Open the download page";
    // The closing END shows that the tooltip carries long notes to their last character.
    const auto longNotes = juce::String::repeatedString ("Faster loading, new disks. ", 7).substring (0, 190) + "END";
    const auto u = [] (const char* utf8) { return juce::String::fromUTF8 (utf8); };
    struct Case
    {
        juce::String version, notes, text, tooltip;
    };
    // In the third row the newline and tab give the two blanks before "fixes", and the escape
    // character gives the one before "[2J"; the final U+0085 leaves no blank at the end. Its
    // literal is split before "evil" because the e would otherwise be read as part of the hex
    // escape. In the last row the link keeps 11 characters of the version and adds an ellipsis.
    const Case cases[] = {
        { "0.3.1", longNotes, "Version 0.3.1 is available: download", tip + "\n" + longNotes.trim() },
        { "0.3.2", "", "Version 0.3.2 is available: download", tip },
        // Controls become blanks; overrides, isolates and marks go.
        { "0.3.1",
          u ("Caf\xc3\xa9\n\tfixes\x1b[2J \xe2\x80\xae"
             "evil\xe2\x80\xac \xe2\x81\xa6x\xe2\x81\xa9\xe2\x80\x8f\xc2\x85"),
          "Version 0.3.1 is available: download", tip + u ("\nCaf\xc3\xa9  fixes [2J evil x") },
        { "0.3.1234567890123456789", "", u ("Version 0.3.1234567\xe2\x80\xa6 is available: download"), tip },
    };

    // One panel serves all rows, so each show() must also replace the text and tooltip left by the
    // row before.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.version + " " + c.notes);
        checker->applyResult (c.version, "https://orvane.example/get", c.notes, false);
        about.show();
        EXPECT_TRUE (updateLink().isVisible());
        EXPECT_EQ (updateLink().getButtonText(), c.text);
        EXPECT_EQ (updateLink().getTooltip(), c.tooltip);

        // The link draws its text in one line, with an ellipsis where it would not fit.
        const auto width = juce::Font (12.0f, juce::Font::bold).getStringWidthFloat (updateLink().getButtonText());
        EXPECT_LE (width, (float) updateLink().getWidth() - 2.0f);
    }

    // No update: the link hides and keeps its text.
    checker->applyResult ("0.3.0", "https://orvane.example/get", "", false);
    about.show();
    EXPECT_FALSE (updateLink().isVisible());
    // cases[3] is the last row the loop applied; a row added to the table moves this index.
    EXPECT_EQ (updateLink().getButtonText(), cases[3].text);
}

TEST_F (AboutPanelTest, EscapeAloneHides)
{
    struct Case
    {
        juce::ModifierKeys modifiers;
        bool hides;
    };
    for (const auto& c :
         { Case { {}, true }, Case { juce::ModifierKeys::shiftModifier, false },
           Case { juce::ModifierKeys::ctrlModifier, false }, Case { juce::ModifierKeys::altModifier, false } })
    {
        // An earlier row may have hidden the panel, so each one starts from a visible panel.
        about.setVisible (true);
        // The return value tells JUCE whether the key was used up: an Escape with a modifier must
        // be passed on as well as leave the panel open.
        EXPECT_EQ (about.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, c.modifiers, 0)), c.hides);
        EXPECT_EQ (about.isVisible(), ! c.hides) << c.modifiers.getRawFlags();
    }
    about.setVisible (true);
    EXPECT_FALSE (about.keyPressed (juce::KeyPress ('a')));
    EXPECT_TRUE (about.isVisible());
}

TEST_F (AboutPanelTest, ClickOutsideTheCardOrOnCloseHides)
{
    struct Case
    {
        juce::Point<float> position;
        bool hides;
    };
    // The card spans x 200 to 739 and y 160 to 539.
    for (const auto& c :
         { Case { { 199.0f, 300.0f }, true }, Case { { 200.0f, 160.0f }, false }, Case { { 739.0f, 539.0f }, false },
           Case { { 740.0f, 300.0f }, true }, Case { { 300.0f, 540.0f }, true } })
    {
        about.setVisible (true);
        about.mouseDown (orvane::test::mouseEventAt (about, c.position));
        EXPECT_EQ (about.isVisible(), ! c.hides) << c.position.toString();
    }

    about.setVisible (true);
    findChild<ui::Keycap> (about)->triggerClick();
    // triggerClick() only posts the click, so the panel is still visible until messages are
    // pumped; mouseDown above acts at once.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return ! about.isVisible(); }));
}

TEST_F (AboutPanelTest, LinkClicksGoToTheLauncher)
{
    juce::StringArray opened;
    // The opener writes to a local list by reference, so it has to be replaced before this test
    // returns.
    orvane::platform::setUrlOpener ([&] (const juce::String& url) { opened.add (url); });
    orvane::UpdateChecker::getShared()->applyResult ("0.3.1", "https://orvane.example/get?v=1#top", "", false);
    about.show();

    updateLink().triggerClick();
    // The result is not needed here: if no click arrives in time, the list stays empty and the
    // comparison below fails.
    pumpMessagesUntil ([&] { return ! opened.isEmpty(); });
    orvane::platform::setUrlOpener ({});
    // Comparing the whole list proves that one click opens one address, with its query and
    // fragment intact.
    EXPECT_EQ (opened, juce::StringArray ("https://orvane.example/get?v=1#top"));
}

TEST (AboutPanel, DescriptionFitsItsBoxAndNamesTheGpl)
{
    const juce::String text (AboutPanel::description);
    EXPECT_TRUE (text.contains ("Free software under the GPLv3 or later, built with JUCE (GPLv3 or commercial)."));
    EXPECT_FALSE (text.contains ("AGPL"));

    // Laid out as paint lays it out, in rows of 11 pixels: the text fills 7 rows of its 76-pixel box; an eighth
    // would run into the update link below.
    juce::GlyphArrangement glyphs;
    // A minimum horizontal scale of 1.0 keeps the glyphs from being squeezed to fit the 400-pixel
    // width.
    glyphs.addFittedText (juce::Font (11.0f), text, 0.0f, 0.0f, 400.0f, 76.0f, juce::Justification::topLeft, 8, 1.0f);
    // The count of -1 takes in the glyphs up to the last one, and true includes whitespace.
    const auto used = glyphs.getBoundingBox (0, -1, true);
    EXPECT_LE (used.getBottom(), 7 * 11.0f);
    EXPECT_EQ (glyphs.getGlyph (glyphs.getNumGlyphs() - 1).getCharacter(), '.');
}
