#pragma once

#include <cstdint>
#include <vector>

namespace orvane::fuzz
{

/** A W-30 memory: a looping tone in bank A with a sub tone on its wave, a filtered
    tone in bank B, two patches over them and a ROM tone, a Part Set and a memo. */
std::vector<uint8_t> playableImage();

/** An S-550 memory: one alternating-loop tone at 15 kHz and a velocity-switch patch. */
std::vector<uint8_t> foreignImage();

} // namespace orvane::fuzz
