// Windows only: the shell's answer, as the running module gets it. tools/build-windows.sh runs it
// for a user whose name goes beyond ASCII.

#include "platform/DocumentsFolder.h"
#include "platform/WholeFiles.h"

#include <gtest/gtest.h>

TEST (DocumentsFolder, IsTheShellsExistingDocumentsFolder)
{
    const auto folder = orvane::platform::documentsFolder();
    EXPECT_TRUE (folder.isDirectory()) << folder.getFullPathName();
    EXPECT_EQ (folder, juce::File::getSpecialLocation (juce::File::userDocumentsDirectory));

    const auto file = folder.getChildFile ("orvane-documents-test.txt");
    EXPECT_TRUE (orvane::writeWholeFile (file, "written"));
    EXPECT_EQ (file.loadFileAsString(), "written");
    file.deleteFile();
}
