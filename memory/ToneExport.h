#pragma once

#include <juce_core/juce_core.h>

namespace orvane
{
namespace memory
{
class SoundMemory;
}

/** Writes tone `tone` (0..31 RAM, 32..95 ROM) as a mono 16-bit WAV file at the tone's own rate,
    with its root key and loop in the sampler chunk. False for a tone without samples or a file
    that could not be written completely; an existing file is replaced only by a complete one.
    Message thread. */
bool exportTone (const memory::SoundMemory& memory, int tone, const juce::File& file);

/** What a folder export did. */
struct ToneExportResult
{
    int written = 0;       // files written whole
    int asked = 0;         // tones with samples to write
    bool diskFull = false; // it stopped because the volume had less room than the next file needed
};

/** Writes each present RAM tone with samples as "nn STEM.wav" into the folder (created when
    missing), except sub tones whose wave goes out with their owner. Stops at the first file that
    cannot be written (on a full disk every further one would fail too): the files before it stay. */
ToneExportResult exportAllTones (const memory::SoundMemory& memory, const juce::File& folder);

/** The file-name part a tone name gives: control characters as spaces, trimmed, without the
    characters file names cannot hold, "untitled" when nothing is left. */
juce::String exportFileStem (const juce::String& name);

} // namespace orvane
