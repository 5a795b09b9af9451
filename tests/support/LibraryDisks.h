#pragma once

#include "library/LibraryPanel.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace orvane::test
{
/** Floppy images in a folder under the test's HOME, which a library overlay
    browses; a disk is shown in the DISK pane by selecting its row. */
struct LibraryDisks
{
    LibraryDisks() { folder.createDirectory(); }
    ~LibraryDisks() { folder.deleteRecursively(); }

    juce::File write (const juce::String& name, const std::vector<uint8_t>& bytes) const
    {
        const auto file = folder.getChildFile (name);
        file.replaceWithData (bytes.data(), bytes.size());
        return file;
    }

    /** The browser row of a file in the folder, or -1. */
    static int rowOf (const ui::LibraryPanel& library, const juce::File& file)
    {
        for (size_t i = 0; i < library.rows.size(); ++i)
            if (library.rows[i].path == file.getFullPathName())
                return (int) i;
        return -1;
    }

    /** Enters the folder and selects the file's row as a click does. */
    void show (ui::LibraryPanel& library, const juce::String& name) const
    {
        library.enterFolder (folder);
        const int row = rowOf (library, folder.getChildFile (name));
        library.browserList.setSelectedRow (row, true);
        library.browserList.onSelect (row);
    }

    const juce::File folder = juce::File ("~").getNonexistentChildFile ("disks", "");
};
} // namespace orvane::test
