#pragma once

namespace orvane
{

/** Program changes received by MIDI, fed back to the processor; -1 means none. */
struct ProgramChanges
{
    int partPatch[8] { -1, -1, -1, -1, -1, -1, -1, -1 };
    int singlePatch = -1;
};

} // namespace orvane
