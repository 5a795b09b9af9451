#pragma once

#include "memory/SoundMemory.h"

namespace orvane::fuzz
{

/** Every decoded value the engine reads lies in its documented range, and every
    present tone's wave and points lie inside its own bank. */
void checkDecodedRanges (const memory::SoundMemory& memory);

/** Plays notes on every patch that can sound, in Single and Multi mode and as tone play, for a
    few short blocks; every output sample must be finite. */
void checkPlayback (const memory::SoundMemory& memory);

} // namespace orvane::fuzz
