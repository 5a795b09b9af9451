#pragma once

namespace orvane
{

/** Reads a wave between samples. Indices outside the wave take the nearest edge sample.
    i is the play position truncated towards zero and f the rest, so f is negative for a position
    between -1 and 0 (where a forward loop from sample 0 lands just after it wraps). */
struct WaveReader
{
    const float* wave = nullptr;
    int length = 0; // samples, at least 1

    float at (int index) const noexcept { return wave[index < 0 ? 0 : (index >= length ? length - 1 : index)]; }

    /** Vintage: straight line between two neighbours. */
    float linear (int i, float f) const noexcept
    {
        if (i >= 0 && i + 1 < length)
            return wave[i] + (wave[i + 1] - wave[i]) * f;
        const float y1 = at (i);
        return y1 + (at (i + 1) - y1) * f;
    }

    /** Clean: 4-point Catmull-Rom. */
    float cubic (int i, float f) const noexcept
    {
        float y0, y1, y2, y3;
        if (i >= 1 && i + 2 < length)
        {
            y0 = wave[i - 1];
            y1 = wave[i];
            y2 = wave[i + 1];
            y3 = wave[i + 2];
        }
        else
        {
            y0 = at (i - 1);
            y1 = at (i);
            y2 = at (i + 1);
            y3 = at (i + 2);
        }

        const float c1 = (y2 - y0) * 0.5f;
        const float c2 = y0 - 2.5f * y1 + 2.0f * y2 - 0.5f * y3;
        const float c3 = 0.5f * (y3 - y0) + 1.5f * (y1 - y2);
        return ((c3 * f + c2) * f + c1) * f + y1;
    }
};

} // namespace orvane
