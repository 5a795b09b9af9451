#pragma once

#include "ui/LcdCanvas.h"
#include "ui/LcdText.h"

#include <juce_core/juce_core.h>

/** Text helpers with which the disk library formats its list rows. Counts and
    cuts are in characters, not UTF-8 bytes. */
namespace ui::libraryText
{
/** "CD" for iso, nrg and bin files, "HFE" for hfe, empty for a file no bigger
    than a floppy image can be, else "HD". */
juce::String imageTag (const juce::File& file);

/** Runs of spaces become one; leading and trailing spaces vanish. */
juce::String squeezeSpaces (const juce::String& text);

/** One decimal and "S": 1.5 gives "1.5S". */
juce::String formatSeconds (double seconds);

/** Left-padded with "0" to at least 2 characters. */
juce::String twoDigits (int n);

/** The first n characters, right-padded with spaces to exactly n. */
juce::String fitText (const juce::String& text, int n);

using ui::firstChars;

/** A full-width inverted line: lights rows y - 1 to y + 7 over columns 0 to
    width - 1, then draws text unlit at (1, y). */
void drawInvertedLine (LcdCanvas& canvas, int y, int width, const juce::String& text);
} // namespace ui::libraryText
