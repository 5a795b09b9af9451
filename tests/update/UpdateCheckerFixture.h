/*
 * Gives the update-check tests a known start and lets them choose what a check depends on: the
 * state file on disk and the current time. The hosts, the manifest address and the clock are
 * static settings of UpdateChecker, shared by the whole process, so they are set before each test
 * and emptied after it, and a test that changes one need not undo it.
 */
#pragma once

#include "update/FetchThread.h"
#include "update/UpdateChecker.h"

#include "support/MessagePump.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

using orvane::test::pumpMessagesFor;
using orvane::test::pumpMessagesUntil;

/** A temporary HOME, two allowed download hosts, no update host and the system clock; every
    fetch still running is cancelled afterwards. */
class UpdateCheckerFixture : public ::testing::Test
{
protected:
    static constexpr juce::int64 day = orvane::UpdateChecker::checkIntervalMs;
    static constexpr juce::int64 epoch = 1'800'000'000'000; // any fixed "now"

    UpdateCheckerFixture()
    {
        orvane::UpdateChecker::setDownloadHosts ({ "orvane.example", "www.orvane.example" });
        orvane::UpdateChecker::setManifestUrl ({});
        orvane::UpdateChecker::setClock ({});
    }

    ~UpdateCheckerFixture() override
    {
        // The thread goes first, so no fetch is running when the settings are emptied. The member
        // home is destroyed only after this body, so the temporary HOME outlasts the thread too.
        orvane::FetchThread::deleteInstance();
        orvane::UpdateChecker::setDownloadHosts ({});
        orvane::UpdateChecker::setManifestUrl ({});
        orvane::UpdateChecker::setClock ({});
    }

    static juce::File stateFile() { return juce::File ("~/OrvanePlayer/update.xml"); }

    // A failed write ends only this helper, not the calling test, because ASSERT_TRUE returns from
    // the function it stands in.
    static void writeState (juce::int64 checked, const juce::String& version, const juce::String& url,
                            const juce::String& notes = {})
    {
        juce::XmlElement xml ("OrvaneUpdate");
        xml.setAttribute ("checked", juce::String (checked));
        xml.setAttribute ("version", version);
        xml.setAttribute ("url", url);
        xml.setAttribute ("notes", notes);
        stateFile().getParentDirectory().createDirectory();
        ASSERT_TRUE (xml.writeTo (stateFile()));
    }

    static void useClock (juce::int64 now)
    {
        orvane::UpdateChecker::setClock ([now] { return now; });
    }

    static constexpr const char* manifest = R"({"version":"0.3.1","url":"https://orvane.example/get","notes":"New"})";

    const orvane::test::TemporaryHome home;
};
