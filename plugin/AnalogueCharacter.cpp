/*
 * Colours a block of audio in place, channel by channel: hiss, then a low shelf, a low-pass and a
 * tanh stage. Coefficients and gains are derived once per call from the amount and sample rate and
 * shared by the channels. The filter memories and follower level live in the caller's states, so
 * successive blocks must pass the same array in the same channel order.
 */
#include "plugin/AnalogueCharacter.h"

#include <algorithm>
#include <cmath>

namespace orvane
{
namespace
{
constexpr float bypassPercent = 0.1f; // at or below this the stage is off

constexpr double lowPassTopHz = 18000.0;            // cutoff at amount 0
constexpr double lowPassFall = 0.19444444444444445; // cutoff factor at amount 1 (3.5 kHz)
constexpr double lowPassNyquistShare = 0.45;        // cutoff never above 0.45 fs
constexpr double lowPassQ = 0.9;
constexpr double shelfHz = 180.0;
constexpr double shelfTopDb = 4.0;        // shelf gain at amount 1
constexpr double followerSeconds = 0.25;  // follower decay time constant
constexpr double saturationDrive = 7.0;   // k = 1 + 7 p
constexpr double outputLift = 0.15;       // g = 1 + 0.15 p
constexpr float hissScale = 0.001f;       // hiss peak at amount 1, relative to full scale
constexpr float hissFollowerGain = 40.0f; // hiss is full from a follower level of 1/40

/** Biquad coefficients normalised by a0; computed in double, run in float. */
struct Biquad
{
    float b0, b1, b2, a1, a2;
};

Biquad makeLowPass (double cutoffHz, double sampleRate) noexcept
{
    const double w = juce::MathConstants<double>::twoPi * cutoffHz / sampleRate;
    const double cosW = std::cos (w);
    const double alpha = std::sin (w) / (2.0 * lowPassQ);
    const double a0 = 1.0 + alpha;
    return { (float) ((1.0 - cosW) / 2.0 / a0), (float) ((1.0 - cosW) / a0), (float) ((1.0 - cosW) / 2.0 / a0),
             (float) (-2.0 * cosW / a0), (float) ((1.0 - alpha) / a0) };
}

/** Shelf slope 1. */
Biquad makeLowShelf (double frequencyHz, double gainDb, double sampleRate) noexcept
{
    const double w0 = juce::MathConstants<double>::twoPi * frequencyHz / sampleRate;
    // The bass gain is a squared, hence 40 rather than 20: 4 dB gives a = 1.259 and a gain of
    // 1.585. At 0 dB the filter passes its input unchanged.
    const double a = std::pow (10.0, gainDb / 40.0);
    const double c = std::cos (w0);
    const double alpha = std::sin (w0) / 2.0 * std::sqrt (2.0);
    const double twoRootAAlpha = 2.0 * std::sqrt (a) * alpha;
    const double a0 = (a + 1.0) + (a - 1.0) * c + twoRootAAlpha;
    return { (float) (a * ((a + 1.0) - (a - 1.0) * c + twoRootAAlpha) / a0),
             (float) (2.0 * a * ((a - 1.0) - (a + 1.0) * c) / a0),
             (float) (a * ((a + 1.0) - (a - 1.0) * c - twoRootAAlpha) / a0),
             (float) (-2.0 * ((a - 1.0) + (a + 1.0) * c) / a0),
             (float) (((a + 1.0) + (a - 1.0) * c - twoRootAAlpha) / a0) };
}
} // namespace

void applyAnalogueCharacter (CharacterChannelState (&states)[OutputChannels::count], juce::Random& noise,
                             double sampleRate, float amountPercent, juce::AudioBuffer<float>& buffer) noexcept
{
    if (amountPercent <= bypassPercent)
        return;

    const double p = amountPercent / 100.0;
    // Amount 50 gives 18000 * 0.441, about 7.9 kHz. The cap matters at low sample rates: at 32 kHz
    // it is 14.4 kHz, still below Nyquist.
    const double cutoff = std::min (lowPassNyquistShare * sampleRate, lowPassTopHz * std::pow (lowPassFall, p));
    const Biquad lowPass = makeLowPass (cutoff, sampleRate);
    const Biquad shelf = makeLowShelf (shelfHz, shelfTopDb * p, sampleRate);
    const auto decay = (float) std::exp (-1.0 / (followerSeconds * sampleRate));
    const double k = 1.0 + saturationDrive * p;
    const auto drive = (float) k;
    // Dividing by k undoes the drive for quiet signals, while loud ones flatten towards g / k. At
    // amount 100 quiet input gains 1.15 and the ceiling is 1.15 / 8, about 0.144.
    const auto outputGain = (float) ((1.0 + outputLift * p) / k);
    const auto hissLevel = (float) p * hissScale;

    const int numChannels = std::min (buffer.getNumChannels(), OutputChannels::count);
    const int numSamples = buffer.getNumSamples();

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto& state = states[ch];
        float* data = buffer.getWritePointer (ch);

        for (int i = 0; i < numSamples; ++i)
        {
            float x = data[i];

            const float level = std::abs (x);
            // Rises at once and decays to about 37 % in 0.25 s. It is taken before the hiss is
            // added, so hiss cannot raise its own level.
            state.follower = level > state.follower ? level : state.follower * decay;

            const float r = noise.nextFloat();
            x += (2.0f * r - 1.0f) * std::min (hissFollowerGain * state.follower, 1.0f) * hissLevel;

            // The output uses the old memories, and shelfS1 must be updated before shelfS2 because
            // it needs the previous sample's value. The low-pass follows the same order.
            const float y = shelf.b0 * x + state.shelfS1;
            state.shelfS1 = shelf.b1 * x - shelf.a1 * y + state.shelfS2;
            state.shelfS2 = shelf.b2 * x - shelf.a2 * y;

            const float v = lowPass.b0 * y + state.lowPassZ1;
            state.lowPassZ1 = lowPass.b1 * y - lowPass.a1 * v + state.lowPassZ2;
            state.lowPassZ2 = lowPass.b2 * y - lowPass.a2 * v;

            data[i] = std::tanh (drive * v) * outputGain;
        }
    }
}

} // namespace orvane
