/*
 * Checks how the panel announces a newer version that is already recorded on disk: a timer tick
 * lights the about key and shows the plate, and a click on the plate opens the download. The
 * fixture writes the record before it builds the panel and swaps the process-wide URL opener for
 * one that collects addresses. The last test stands apart and checks how long version texts are
 * shortened.
 */
#include "ui/OrvanePanel.h"

#include "ui/PanelArt.h"
#include "ui/UpdatePlate.h"

#include "platform/UrlLauncher.h"
#include "support/MouseEvents.h"
#include "plugin/ProcessorHarness.h"
#include "update/UpdateCheckerFixture.h"

#include <gtest/gtest.h>

namespace
{
juce::MouseEvent releaseOn (juce::Component& component, bool dragged)
{
    return orvane::test::mouseEventAt (component, { 20.0f, 10.0f }, 1, dragged);
}

/** A panel opened over a stored update.xml, its launches recorded. */
struct PanelUpdateTest : UpdateCheckerFixture
{
    PanelUpdateTest()
    {
        writeState (juce::Time::currentTimeMillis(), "0.3.1", "https://orvane.example/get");
        // The opener holds a pointer to this fixture, so the destructor has to replace it before
        // the fixture is gone.
        orvane::platform::setUrlOpener ([this] (const juce::String& url) { opened.add (url); });
        panel = std::make_unique<OrvanePanel> (harness.processor);
    }

    ~PanelUpdateTest() override { orvane::platform::setUrlOpener ({}); }

    juce::StringArray opened;
    orvane::test::ProcessorHarness harness;
    // Declared after harness so that it is destroyed first; the panel works on the harness's
    // processor.
    std::unique_ptr<OrvanePanel> panel;
};
} // namespace

TEST_F (PanelUpdateTest, OneTickLightsAboutAndShowsThePlate)
{
    // Building the panel is not enough; the stored update shows only after a tick.
    EXPECT_FALSE (panel->aboutKey.getToggleState());
    EXPECT_FALSE (panel->updatePlate.isVisible());

    panel->timerCallback();
    EXPECT_TRUE (panel->aboutKey.getToggleState());
    EXPECT_TRUE (panel->updatePlate.isVisible());
    EXPECT_EQ (panel->updatePlate.versionText, "0.3.1");
    EXPECT_EQ (panel->updatePlate.getBounds(), juce::Rectangle<int> (560, 504, 250, 32));
}

TEST_F (PanelUpdateTest, NoStoredUpdateShowsNothing)
{
    panel.reset(); // the last holder of the checker
    // The file goes after the old panel and before the new one, so the new panel starts without a
    // record.
    stateFile().deleteFile();
    panel = std::make_unique<OrvanePanel> (harness.processor);
    panel->timerCallback();
    EXPECT_FALSE (panel->aboutKey.getToggleState());
    EXPECT_FALSE (panel->updatePlate.isVisible());
}

TEST_F (PanelUpdateTest, APlateClickOpensTheDownloadADragDoesNot)
{
    panel->timerCallback();
    // The drag is sent first, while the list of launches is still empty, so a wrong launch cannot
    // be mistaken for the click's.
    panel->updatePlate.mouseUp (releaseOn (panel->updatePlate, true));
    EXPECT_TRUE (opened.isEmpty());

    panel->updatePlate.mouseUp (releaseOn (panel->updatePlate, false));
    EXPECT_EQ (opened, juce::StringArray ("https://orvane.example/get"));
}

TEST (UpdatePlate, ALongVersionIsCutToFitTheFirstLine)
{
    const auto first = [] (const char* version) { return "UPDATE AVAILABLE: VERSION " + ui::shownVersion (version); };
    EXPECT_EQ (first ("0.3.1"), "UPDATE AVAILABLE: VERSION 0.3.1");
    // Twelve characters still fit whole; thirteen are cut to eleven and an ellipsis, which is
    // twelve again.
    EXPECT_EQ (first ("0.3.12345678"), "UPDATE AVAILABLE: VERSION 0.3.12345678");
    EXPECT_EQ (first ("0.3.123456789"), juce::String::fromUTF8 ("UPDATE AVAILABLE: VERSION 0.3.1234567\xe2\x80\xa6"));

    // The plate's text column on the panel: 250 - 1 - 24 - 8 pixels.
    const auto longest = first ("9999999999999999999999999999");
    EXPECT_LE (ui::panelFont (9.5f).getStringWidthFloat (longest), 217.0f);
}
