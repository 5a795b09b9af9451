#pragma once

#include "support/VolumeImageBuilder.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace orvane::test
{
/** A folder tree of disk files under the test's HOME, made empty and removed with the object. */
struct DiskTree
{
    DiskTree() { tree.createDirectory(); }
    ~DiskTree() { tree.deleteRecursively(); }

    /** Writes the file at a path below the tree, making its folders. */
    juce::File write (const juce::String& relativePath, const std::vector<uint8_t>& bytes) const
    {
        const auto file = tree.getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        writeFile (file, bytes);
        return file;
    }

    /** Writes a file directly in the tree under a name of bytes that need not be UTF-8, past the
        framework, which would read such a name as UTF-8. */
    void writeNamed (const std::string& nameBytes, const std::vector<uint8_t>& bytes) const
    {
        std::ofstream (tree.getFullPathName().toStdString() + "/" + nameBytes, std::ios::binary)
            .write (reinterpret_cast<const char*> (bytes.data()), (std::streamsize) bytes.size());
    }

    const juce::File tree = juce::File ("~").getNonexistentChildFile ("tree", "");
};
} // namespace orvane::test
