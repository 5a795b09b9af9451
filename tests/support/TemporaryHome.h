#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>

/** Points HOME at a fresh empty folder for the object's life, so per-user files (settings,
    update.xml) land there; restores HOME and deletes the folder afterwards. */
class TemporaryHome
{
public:
    TemporaryHome() : previous (std::getenv ("HOME"))
    {
        folder.getFile().createDirectory();
        setenv ("HOME", folder.getFile().getFullPathName().toRawUTF8(), 1);
    }

    ~TemporaryHome()
    {
        setenv ("HOME", previous.toRawUTF8(), 1);
        folder.getFile().deleteRecursively();
    }

    juce::File path() const { return folder.getFile(); }

private:
    const juce::String previous;
    const juce::TemporaryFile folder;
};
