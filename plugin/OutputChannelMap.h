#pragma once

#include "engine/OutputChannels.h"

namespace orvane
{

/** One output bus as the buffer lays it out: a disabled bus has no channels. */
struct OutputBusInfo
{
    bool enabled = false;
    int numChannels = 0;
};

/** Maps the host buffer's channels onto the engine's 18 output pointers.
    Bus 0 is "Mix"; buses 1..8 are "Out 1".."Out 8". A bus's channels start
    after the channels of all buses before it. */
OutputChannels mapOutputChannels (float* const* bufferChannels, int numBufferChannels, const OutputBusInfo* buses,
                                  int numBuses) noexcept;

} // namespace orvane
