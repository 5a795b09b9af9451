#pragma once

#include <algorithm>
#include <cmath>

namespace orvane
{

/** The TVF: a trapezoidal state-variable low-pass. Coefficients are set once per slice. */
struct TvfCoefficients
{
    float a1 = 1.0f;
    float a2 = 0.0f;
    float a3 = 0.0f;

    /** cutoffIndex 0..127 maps to 40 Hz .. 20,480 Hz (nine octaves), kept below 0.45 x the rate;
        resonance 0..127. */
    static TvfCoefficients make (float cutoffIndex, int resonance, float sampleRate) noexcept
    {
        constexpr float pi = 3.14159265358979f;
        const float c = std::clamp (cutoffIndex, 0.0f, 127.0f);
        const float fc = std::min (40.0f * std::exp2 (9.0f * c / 127.0f), 0.45f * sampleRate);
        const float g = std::tan (pi * fc / sampleRate);
        const float k = 2.0f - 1.9f * (float) resonance / 127.0f;

        TvfCoefficients t;
        t.a1 = 1.0f / (1.0f + g * (g + k));
        t.a2 = g * t.a1;
        t.a3 = g * t.a2;
        return t;
    }

    /** Filters one sample; s1 and s2 are the two integrator states. */
    float process (float x, float& s1, float& s2) const noexcept
    {
        const float q3 = x - s2;
        const float q1 = a1 * s1 + a2 * q3;
        const float q2 = s2 + a2 * s1 + a3 * q3;
        s1 = 2.0f * q1 - s1;
        s2 = 2.0f * q2 - s2;
        return q2;
    }
};

} // namespace orvane
