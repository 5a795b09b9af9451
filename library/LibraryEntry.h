#pragma once

#include <juce_core/juce_core.h>

namespace orvane
{

/** A saved reference to one disk: an image file and the index of its sound area. */
struct LibraryEntry
{
    juce::String path;  // full path of the disk image file
    int volume = 0;     // area index in the image's area list; 0 for a floppy
    juce::String label; // what the library shows for the disk

    /** Same disk: paths equal ignoring case, same volume; the label takes no part. */
    bool operator== (const LibraryEntry& other) const;
    bool operator!= (const LibraryEntry& other) const { return ! operator== (other); }

    /** False for a path holding a tab or a line break, which the line form cannot carry. */
    bool canBeStored() const;

    /** path, tab, volume, tab, label; tabs and line breaks in the label become spaces. */
    juce::String toLine() const;
    static LibraryEntry fromLine (const juce::String& line);
};

/** What follows a stored path's last separator, as shown (platform::shownName). Stored paths are
    text from outside: split as text, never resolved against the working folder. */
juce::String fileNameOf (const juce::String& path);

} // namespace orvane
