#pragma once

#include <cstdint>

namespace orvane
{

/** Voices each part A..H may hold in the W-30's fixed voice modes V1..V22 (row r is voice mode r + 2).
    The hardware always splits 16 voices. */
inline constexpr uint8_t voiceReservations[22][8] = {
    { 16, 0, 0, 0, 0, 0, 0, 0 }, // V1
    { 14, 2, 0, 0, 0, 0, 0, 0 }, // V2
    { 12, 4, 0, 0, 0, 0, 0, 0 }, // V3
    { 12, 2, 2, 0, 0, 0, 0, 0 }, // V4
    { 10, 6, 0, 0, 0, 0, 0, 0 }, // V5
    { 10, 4, 2, 0, 0, 0, 0, 0 }, // V6
    { 10, 2, 2, 2, 0, 0, 0, 0 }, // V7
    { 8, 8, 0, 0, 0, 0, 0, 0 },  // V8
    { 8, 6, 2, 0, 0, 0, 0, 0 },  // V9
    { 8, 4, 4, 0, 0, 0, 0, 0 },  // V10
    { 8, 4, 2, 2, 0, 0, 0, 0 },  // V11
    { 8, 2, 2, 2, 2, 0, 0, 0 },  // V12
    { 6, 6, 4, 0, 0, 0, 0, 0 },  // V13
    { 6, 6, 2, 2, 0, 0, 0, 0 },  // V14
    { 6, 4, 4, 2, 0, 0, 0, 0 },  // V15
    { 6, 4, 2, 2, 2, 0, 0, 0 },  // V16
    { 6, 2, 2, 2, 2, 2, 0, 0 },  // V17
    { 4, 4, 4, 4, 0, 0, 0, 0 },  // V18
    { 4, 4, 4, 2, 2, 0, 0, 0 },  // V19
    { 4, 4, 2, 2, 2, 2, 0, 0 },  // V20
    { 4, 2, 2, 2, 2, 2, 2, 0 },  // V21
    { 2, 2, 2, 2, 2, 2, 2, 2 },  // V22
};

constexpr bool everyReservationRowSplitsSixteen()
{
    for (const auto& row : voiceReservations)
    {
        int sum = 0;
        for (auto count : row)
            sum += count;
        if (sum != 16)
            return false;
    }
    return true;
}

static_assert (everyReservationRowSplitsSixteen(), "each voice mode splits exactly 16 voices");

} // namespace orvane
