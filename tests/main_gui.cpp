#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);

    // Per-user files (settings, disk index) go under a HOME of this run's own, never the user's.
    const juce::TemporaryFile home;
    if (! home.getFile().createDirectory() || setenv ("HOME", home.getFile().getFullPathName().toRawUTF8(), 1) != 0)
        return 1;

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }
    home.getFile().deleteRecursively();
    return result;
}
