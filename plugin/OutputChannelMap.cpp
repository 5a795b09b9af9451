/*
 * Turns the bus layout into output pointers in one pass over the buses, keeping a running index of
 * where the next bus starts in the buffer.
 */
#include "plugin/OutputChannelMap.h"

namespace orvane
{

OutputChannels mapOutputChannels (float* const* bufferChannels, int numBufferChannels, const OutputBusInfo* buses,
                                  int numBuses) noexcept
{
    OutputChannels map;
    auto channelAt = [&] (int index) -> float* { return index < numBufferChannels ? bufferChannels[index] : nullptr; };

    int firstChannel = 0;
    for (int bus = 0; bus < numBuses && bus <= 8; ++bus)
    {
        const auto& info = buses[bus];
        if (info.enabled && info.numChannels > 0)
        {
            // Left channels fill slots 0 and 2..9, right channels 1 and 10..17: bus 1 gets 2 and
            // 10, bus 8 gets 9 and 17.
            const int left = bus == 0 ? 0 : 1 + bus;
            const int right = bus == 0 ? 1 : 9 + bus;
            map[left] = channelAt (firstChannel);
            map[right] = info.numChannels > 1 ? channelAt (firstChannel + 1) : nullptr;
        }
        firstChannel += info.numChannels;
    }
    return map;
}

} // namespace orvane
