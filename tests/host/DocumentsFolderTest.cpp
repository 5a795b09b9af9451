// Built into the Windows test host only: the shell's answer, as the running module gets it.

#include "platform/DocumentsFolder.h"

#include <gtest/gtest.h>

TEST (DocumentsFolder, IsTheShellsExistingDocumentsFolder)
{
    const auto folder = orvane::platform::documentsFolder();
    EXPECT_TRUE (folder.isDirectory()) << folder.getFullPathName();
    EXPECT_EQ (folder, juce::File::getSpecialLocation (juce::File::userDocumentsDirectory));
}
