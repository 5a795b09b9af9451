#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <cstdlib>

namespace
{
/** Points HOME at a fresh folder for the run, so per-user files (settings, disk index) never
    reach the user's. Windows keeps them in the application-data folder instead; its tests
    run in a throwaway Wine prefix. */
struct TemporaryHome
{
    TemporaryHome()
    {
       #if ! JUCE_WINDOWS
        ok = folder.getFile().createDirectory()
             && setenv ("HOME", folder.getFile().getFullPathName().toRawUTF8(), 1) == 0;
       #endif
    }

    ~TemporaryHome() { folder.getFile().deleteRecursively(); }

    const juce::TemporaryFile folder;
    bool ok = true;
};
} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);

    const TemporaryHome home;
    if (! home.ok)
        return 1;

    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
