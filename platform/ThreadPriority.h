#pragma once

namespace orvane::platform
{

/** Puts the calling thread behind every other of the process and the system, so background
    work (the disk index's reads and scans) leaves a busy core to the host and the editor.
    JUCE's low priority does nothing on Linux, where ordinary threads have one priority. */
void runThisThreadInTheBackground();

} // namespace orvane::platform
