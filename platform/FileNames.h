#pragma once

#include <vector>

#include <juce_core/juce_core.h>

namespace orvane::platform
{
// A file name need not be UTF-8 (Linux takes any bytes but '/' and NUL), but the framework reads
// names as UTF-8 and loses the bytes that are not. A kept path holds each such byte as one of
// the code points U+DC80 to U+DCFF, which no UTF-8 text holds: it stays text, in the settings
// and the index too, and still names its file. Paths in our code are kept paths; only the
// framework's own file calls get the native file.

/** One entry of a folder: its kept path, and whether it is a folder (or a link to one). */
struct FolderEntry
{
    juce::File file;
    bool isFolder = false;
};

/** The entries directly in a folder, hidden ones too, in the order the system lists them. */
std::vector<FolderEntry> listFolder (const juce::File& folder);

/** The file to hand the framework's file calls (streams, sizes, times): the kept bytes back in
    place. Its path is no text: never show, compare or cut it. */
juce::File nativeFile (const juce::File& file);

/** A name whose bytes may not all be UTF-8, as a kept name. */
juce::String keptName (const char* bytes, size_t size);

/** The byte a character of a kept path stands for, or -1 for a character of its own. */
int keptByte (juce::juce_wchar c);

/** Whether a kept path holds any byte that is not UTF-8. */
bool holdsKeptBytes (const juce::String& path);

/** A kept name or path as the musician sees it: each kept byte as U+FFFD. */
juce::String shownName (const juce::String& kept);

} // namespace orvane::platform
