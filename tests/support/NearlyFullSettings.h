#pragma once

#include "library/SettingsFile.h"

namespace orvane::test
{
/** A settings text of one favourite, "/d/big.img", whose label fills it to room bytes short of
    the most its reader accepts. */
inline juce::String nearlyFullSettings (juce::int64 room)
{
    const auto withLabel = [] (int length) {
        return settingsfile::write (
            { { "favourites", "/d/big.img\t0\t" + juce::String::repeatedString ("X", length) } });
    };
    const auto overhead = (juce::int64) withLabel (0).getNumBytesAsUTF8();
    return withLabel ((int) (settingsfile::maxBytes - overhead - room));
}
} // namespace orvane::test
