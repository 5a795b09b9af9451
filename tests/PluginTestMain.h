#pragma once

#include "support/ChildRoutine.h"
#include "support/TemporaryHome.h"
#include "update/UpdateChecker.h"

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

namespace orvane::test
{
/** The main of the test binaries built on the plug-in's shared code: a
    temporary HOME before JUCE starts, and no update check. Run again by a
    test as its second process, the binary runs only what the test asked. */
inline int runPluginTests (int argc, char** argv)
{
    if (const auto exitCode = ChildRoutine::runIfAsked (argc, argv))
        return *exitCode;
    ::testing::InitGoogleTest (&argc, argv);
    TemporaryHome home;
    UpdateChecker::setManifestUrl ({});
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
} // namespace orvane::test
