/*
 * Checks how the host's packed output channels are spread over the engine's 18 fixed slots. A
 * table pairs bus layouts with the slots they should fill, and one loop adds up each layout's
 * channels, calls the mapping and compares all 18 slots, the empty ones included. No audio is
 * rendered: the comparison is by pointer, so only the channel addresses matter.
 */
#include "plugin/OutputChannelMap.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct MapCase
{
    const char* name;
    std::vector<orvane::OutputBusInfo> buses;
    std::vector<std::pair<int, int>> expected; // engine slot -> buffer channel; every other slot null
};

TEST (OutputChannelMap, PlacesEachEnabledBusAfterTheChannelsBeforeIt)
{
    // Slots 0 and 1 belong to the mix; bus n has its first channel in slot n + 1 and its second in
    // slot n + 9. With bus 2 off, the mix takes buffer channels 0 and 1 and bus 1 takes 2 and 3,
    // so bus 3 gets 4 and 5, in slots 4 and 12.
    const std::vector<MapCase> cases = {
        { "stereo mix only", { { true, 2 } }, { { 0, 0 }, { 1, 1 } } },
        { "mono mix", { { true, 1 } }, { { 0, 0 } } },
        { "bus 1 stereo", { { true, 2 }, { true, 2 } }, { { 0, 0 }, { 1, 1 }, { 2, 2 }, { 10, 3 } } },
        { "bus 3 after mix and bus 1, bus 2 off",
          { { true, 2 }, { true, 2 }, { false, 0 }, { true, 2 } },
          { { 0, 0 }, { 1, 1 }, { 2, 2 }, { 10, 3 }, { 4, 4 }, { 12, 5 } } },
        { "mono bus 3", { { true, 2 }, { false, 0 }, { false, 0 }, { true, 1 } }, { { 0, 0 }, { 1, 1 }, { 4, 2 } } },
        { "all eight stereo",
          std::vector<orvane::OutputBusInfo> (9, { true, 2 }),
          { { 0, 0 },
            { 1, 1 },
            { 2, 2 },
            { 10, 3 },
            { 3, 4 },
            { 11, 5 },
            { 4, 6 },
            { 12, 7 },
            { 5, 8 },
            { 13, 9 },
            { 6, 10 },
            { 14, 11 },
            { 7, 12 },
            { 15, 13 },
            { 8, 14 },
            { 16, 15 },
            { 9, 16 },
            { 17, 17 } } },
    };

    float storage[18][4] {};
    float* channels[18];
    for (int i = 0; i < 18; ++i)
        channels[i] = storage[i];

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        int numChannels = 0;
        for (const auto& bus : c.buses)
            numChannels += bus.numChannels;

        const auto map = orvane::mapOutputChannels (channels, numChannels, c.buses.data(), (int) c.buses.size());
        std::vector<float*> expected (18, nullptr);
        for (const auto& [slot, channel] : c.expected)
            expected[(size_t) slot] = channels[channel];
        for (int slot = 0; slot < 18; ++slot)
            EXPECT_EQ (map[slot], expected[(size_t) slot]) << "slot " << slot;
    }
}
} // namespace
