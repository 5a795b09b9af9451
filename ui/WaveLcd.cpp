/*
 * Draws the displayed tone's wave and lets keys, wheel and clicks step through the tones. Tone and
 * memory are read from the panel at each drawing, and stepping goes back through the panel's
 * stepTone, so the screen holds no selection itself. Its own state is the list of play positions,
 * which setPlayPositions replaces. Wave, loop line and play markers share one mapping from sample
 * span to columns, so they line up.
 */
#include "ui/WaveLcd.h"

#include "ui/LcdText.h"
#include "ui/OrvanePanel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{
constexpr int width = 115;
constexpr int waveColumns = 111;
constexpr int waveLeft = 2;          // canvas column of wave column 0
constexpr int centreRow = 42;        // zero level
constexpr float rowsPerUnit = 28.0f; // a full-scale sample reaches 28 rows from the centre
constexpr int footerRow = 74;

// Canvas column of sample position p of the span s..s + n - 1.
int columnOf (int p, int s, int n)
{
    // Widened to 64 bits before the multiplication, which could overflow an int on a long span.
    // With s 0 and n 1000, position 500 lands on 55 + 2 = 57 and the last one, 999, on 112, the
    // last wave column. n must not be 0.
    return static_cast<int> (static_cast<std::int64_t> (p - s) * waveColumns / n) + waveLeft;
}

int rowOffset (float sample)
{
    return static_cast<int> (std::nearbyint (sample * rowsPerUnit)); // halves to even
}

void drawWave (ui::LcdCanvas& canvas, const float* wave, int s, int e)
{
    const std::int64_t n = e - s + 1;
    for (int j = 0; j < waveColumns; ++j)
    {
        // Each column covers the samples from a up to but not including b. A span shorter than 111
        // samples gives some columns no range of their own, so b is at least a + 1 and neighbours
        // share a sample: with 50 samples, columns 0 to 2 all show the first.
        const auto a = s + n * j / waveColumns;
        const auto b = std::max (s + n * (j + 1) / waveColumns, a + 1); // never past e: the last column ends at e + 1
        // Both start at zero, so every bar touches the centre line even where all its samples lie
        // on one side.
        float low = 0.0f, high = 0.0f;
        for (auto i = a; i < b; ++i)
        {
            low = std::min (low, wave[i]);
            high = std::max (high, wave[i]);
        }
        canvas.drawVLine (j + waveLeft, centreRow - rowOffset (high), centreRow - rowOffset (low));
    }
    canvas.drawHLine (waveLeft, waveLeft + waveColumns - 1, centreRow);
}

void drawRomFace (ui::LcdCanvas& canvas)
{
    canvas.fillRect (37, 19, 40, 9, true);
    canvas.drawText (38, 20, "SILENT", false, 1);
    canvas.drawText (4, 34, "W-30 ROM TONE:", true, 1);
    canvas.drawText (4, 44, "ITS WAVE IS IN THE", true, 1);
    canvas.drawText (4, 53, "W-30'S OWN ROM,", true, 1);
    canvas.drawText (4, 62, "NOT ON THE DISK.", true, 1);
}
} // namespace

namespace ui
{
WaveLcd::WaveLcd (OrvanePanel& owner) : LcdScreen (width, 82, 2.0f), panel (&owner)
{
}

void WaveLcd::render (LcdCanvas& canvas)
{
    const auto& memory = panel->shown.memory;
    const auto t = panel->displayedTone;
    const auto* tone = memory != nullptr ? memory->getTone (t) : nullptr;

    if (tone == nullptr)
    {
        canvas.drawText (1, 1, "NO TONE", true, 1);
        canvas.drawHLine (0, width - 1, 9);
        return;
    }

    // The number runs on across both kinds of tone: index 0 is T01 and index 32 is R33.
    auto header = juce::String (t >= 32 ? "R" : "T") + twoDigits (t + 1) + " " + fixed8 (tone->name);
    if (tone->present)
        header << (tone->waveBank != 0 ? " B" : " A") << (tone->sampleRate > 20000.0 ? "30" : "15");
    canvas.drawText (1, 1, firstChars (header, 19), true, 1);
    canvas.drawHLine (0, width - 1, 9);

    canvas.drawText (0, footerRow, "<", true, 1);
    canvas.drawText (110, footerRow, ">", true, 1);

    if (tone->present && tone->wave != nullptr)
    {
        const auto s = tone->startPoint, e = tone->endPoint, n = e - s + 1;
        drawWave (canvas, tone->wave, s, e);

        if (tone->loopMode == 0 || tone->loopMode == 1)
            for (int y = 12; y <= 70; y += 2)
                canvas.setDot (columnOf (tone->loopPoint, s, n), y, true);

        // Positions outside the span are skipped, as they would map to columns beside the wave.
        for (const auto p : playPositions)
            if (p >= s && p <= e)
            {
                const auto x = columnOf (p, s, n);
                // Dots are inverted rather than set, so the marker shows over lit and unlit parts
                // alike.
                for (int y = 11; y <= 72; ++y)
                    canvas.setDot (x, y, ! canvas.getDot (x, y));
            }

        // Length is the whole span over the sample rate: 7500 samples at 15000 per second read
        // "0.50s".
        const auto footer = loopModeName (tone->loopMode) + " " + juce::String (n / tone->sampleRate, 2) + "s "
                            + noteName (tone->rootKey);
        canvas.drawText (8, footerRow, firstChars (footer, 16), true, 1);
    }
    else if (tone->romTone)
        drawRomFace (canvas);
    else
        canvas.drawText (40, 38, "EMPTY", true, 1);
}

bool WaveLcd::keyPressed (const juce::KeyPress& key)
{
    if (key.getModifiers().isAnyModifierKeyDown())
        return false;

    const auto code = key.getKeyCode();
    if (code == juce::KeyPress::leftKey || code == juce::KeyPress::upKey)
        panel->stepTone (-1);
    else if (code == juce::KeyPress::rightKey || code == juce::KeyPress::downKey)
        panel->stepTone (1);
    else
        return false;
    return true;
}

void WaveLcd::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // However far the wheel turned, one tone per event.
    const auto steps = wheelSteps (wheel);
    if (steps != 0)
        panel->stepTone (steps > 0 ? 1 : -1);
}

void WaveLcd::mouseDown (const juce::MouseEvent& event)
{
    grabKeyboardFocus();
    // The halves match the two arrows in the footer: left steps back, right steps forward.
    panel->stepTone (event.position.x < static_cast<float> (getWidth()) / 2.0f ? -1 : 1);
}

void WaveLcd::setPlayPositions (std::vector<int> positions)
{
    // Sorting first makes the comparison ignore the order in which the voices were listed.
    std::sort (positions.begin(), positions.end());
    if (positions == playPositions)
        return;
    playPositions = std::move (positions);
    refresh();
}
} // namespace ui
