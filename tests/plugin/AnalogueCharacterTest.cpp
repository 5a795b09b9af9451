/*
 * Measures a saturating, filtering and hissing output stage by feeding it generated signals and
 * comparing what comes back with worked-out figures. Most gain checks follow one path: fillSine
 * writes a tone, runStage passes it through the stage in place, and toneAmplitude reads that one
 * frequency back, with sineGain tying the three together. The stage keeps its filter and follower
 * memory in a States array owned by the caller, which must start zeroed for a fresh measurement
 * and then stay the same array from block to block. The last test drives the whole processor
 * instead and looks at when those states are cleared.
 */
#include "plugin/AnalogueCharacter.h"
#include "plugin/ProcessorHarness.h"
#include "support/MemoryImageBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>

namespace
{
using States = orvane::CharacterChannelState[orvane::OutputChannels::count];

// Buffers need not be a multiple of this: one second at 44100 Hz is 86 full blocks and a last one
// of 68 samples.
constexpr int hostBlock = 512;

void fillSine (juce::AudioBuffer<float>& buffer, double frequency, double sampleRate, float amplitude)
{
    // The phase comes from the sample index in double precision, not from a running sum, so no
    // error builds up over a one-second buffer.
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i,
                              amplitude
                                  * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / sampleRate));
}

/** Runs the stage in host-sized blocks, so the states carry from block to block. */
void runStage (States& states, juce::AudioBuffer<float>& buffer, double sampleRate, float amountPercent)
{
    // A fixed seed makes the hiss the same on each run, and one generator serves all blocks so its
    // sequence carries on across block edges.
    juce::Random noise (1234);
    for (int start = 0; start < buffer.getNumSamples(); start += hostBlock)
    {
        // This buffer refers to the caller's samples from start onwards instead of copying them,
        // so the stage's in-place result lands in the caller's buffer.
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start,
                                        std::min (hostBlock, buffer.getNumSamples() - start));
        orvane::applyAnalogueCharacter (states, noise, sampleRate, amountPercent, block);
    }
}

/** Amplitude of one frequency in channel 0 after the first quarter second (filters settled). */
double toneAmplitude (const juce::AudioBuffer<float>& buffer, double frequency, double sampleRate)
{
    // At 44100 Hz this skips 11025 samples, so the buffer must be longer than a quarter second.
    const int start = (int) (0.25 * sampleRate);
    std::complex<double> sum;
    for (int i = start; i < buffer.getNumSamples(); ++i)
        sum += (double) buffer.getSample (0, i)
               * std::polar (1.0, -juce::MathConstants<double>::twoPi * frequency * i / sampleRate);
    // Correlating a sine of amplitude A with a complex tone of its own frequency averages A / 2 in
    // magnitude, hence the factor 2. Taking the magnitude makes the phase irrelevant.
    return 2.0 * std::abs (sum) / (buffer.getNumSamples() - start);
}

/** Small-signal gain of the stage for a sine, one second long. */
double sineGain (double frequency, double sampleRate, float amountPercent)
{
    // Far below the saturation's ceiling, which is about 0.144 at full amount, so the measured
    // gain is that of the nearly straight part of the curve.
    constexpr float small = 0.001f;
    States states {};
    juce::AudioBuffer<float> buffer (1, (int) sampleRate);
    fillSine (buffer, frequency, sampleRate, small);
    runStage (states, buffer, sampleRate, amountPercent);
    return toneAmplitude (buffer, frequency, sampleRate) / small;
}

double decibels (double gain)
{
    // The ratio is of amplitudes, so 0.5 gives about -6 dB. A gain of zero would give minus
    // infinity.
    return 20.0 * std::log10 (gain);
}
} // namespace

TEST (AnalogueCharacter, LeavesBufferAndStatesUntouchedAtOrBelowOneTenthPercent)
{
    for (float amount : { 0.0f, 0.1f })
    {
        States states {};
        // Five different non-zero values, so a reset, a decay or a swap of two fields would show.
        for (auto& state : states)
            state = { 0.1f, -0.2f, 0.3f, -0.4f, 0.5f };

        juce::AudioBuffer<float> buffer (2, 256);
        juce::Random fill (7);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                buffer.setSample (ch, i, fill.nextFloat() * 2.0f - 1.0f);
        const juce::AudioBuffer<float> before (buffer);

        juce::Random noise (1);
        orvane::applyAnalogueCharacter (states, noise, 44100.0, amount, buffer);

        // Comparing bytes is stricter than comparing floats: even 0.0 turning into -0.0 would
        // fail.
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (0, std::memcmp (before.getReadPointer (ch), buffer.getReadPointer (ch), 256 * sizeof (float)))
                << amount;
        for (const auto& state : states)
        {
            EXPECT_EQ (0.1f, state.lowPassZ1);
            EXPECT_EQ (-0.2f, state.lowPassZ2);
            EXPECT_EQ (0.3f, state.shelfS1);
            EXPECT_EQ (-0.4f, state.shelfS2);
            EXPECT_EQ (0.5f, state.follower);
        }
    }
}

TEST (AnalogueCharacter, SilenceStaysExactlySilentAtAnyAmount)
{
    for (double rate : { 22050.0, 44100.0, 96000.0 })
    {
        // 0.2 lies just above the 0.1 percent at which the stage still leaves the buffer alone, so
        // the smallest working amount is covered too.
        for (float amount : { 0.2f, 1.0f, 50.0f, 100.0f })
        {
            States states {};
            juce::AudioBuffer<float> buffer (orvane::OutputChannels::count, 2048);
            // A new AudioBuffer has undefined contents, so it must be cleared to be silent.
            buffer.clear();
            runStage (states, buffer, rate, amount);

            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    ASSERT_EQ (0.0f, buffer.getSample (ch, i)) << rate << " Hz, " << amount << " %";
        }
    }
}

TEST (AnalogueCharacter, FullAmountLimitsLoudSignalsToGOverKAndLiftsSmallOnesByG)
{
    // Full amount means p = 1, so the ceiling g / k is 1.15 / 8 = 0.14375, and the 0.5 percent
    // tolerance allows about 0.0007 either way.
    constexpr double rate = 44100.0;
    constexpr double g = 1.15; // 1 + 0.15 p
    constexpr double k = 8.0;  // 1 + 7 p

    States states {};
    juce::AudioBuffer<float> buffer (1, (int) rate);
    fillSine (buffer, 440.0, rate, 1.0f);
    runStage (states, buffer, rate, 100.0f);
    // Only the second half second is searched, which leaves the filters' start-up out of the peak.
    const float peak = buffer.getMagnitude (0, buffer.getNumSamples() / 2, buffer.getNumSamples() / 2);
    EXPECT_NEAR (g / k, peak, 0.005 * g / k);

    // 440 Hz sits above the bass shelf and below the low-pass: only the saturation's small-signal gain is left.
    EXPECT_NEAR (g, sineGain (440.0, rate, 100.0f), 0.03 * g);
}

TEST (AnalogueCharacter, LowPassCutoffFollowsAmountUpToFortyFivePercentOfTheRate)
{
    // An RBJ low-pass passes its cutoff frequency at a gain of Q (0.9), times the output lift g.
    struct Case
    {
        double rate;
        float amountPercent;
        double cutoff;
    };
    // The cutoff is 18 kHz x 0.1944^p, capped at 0.45 of the rate. At 35 percent that formula
    // gives about 10.15 kHz, only just above the cap of 9922.5 Hz, so the last case tests the cap
    // close to where it takes over.
    const Case cases[] = {
        { 48000.0, 1.0f, 17707.6 },  // 18 kHz x 0.1944^0.01
        { 44100.0, 100.0f, 3500.0 }, // the darkest setting
        { 22050.0, 20.0f, 9922.5 },  // 12.97 kHz would be above Nyquist: held at 0.45 fs
        { 22050.0, 35.0f, 9922.5 },
    };
    for (const auto& c : cases)
    {
        // For 20 percent g is 1.03, so the expected gain at the cutoff is 0.9 x 1.03 = 0.927.
        const double g = 1.0 + 0.15 * c.amountPercent / 100.0;
        EXPECT_NEAR (0.9 * g, sineGain (c.cutoff, c.rate, c.amountPercent), 0.01)
            << c.rate << " Hz, " << c.amountPercent << " %";
    }
}

TEST (AnalogueCharacter, FullAmountLiftsTheBassAndDarkensTheTop)
{
    constexpr double rate = 44100.0;
    // Dividing by the gain at 1 kHz cancels the lift g common to all frequencies and leaves the
    // shape of the filters.
    const double reference = sineGain (1000.0, rate, 100.0f);

    const double bass = decibels (sineGain (100.0, rate, 100.0f) / reference);
    EXPECT_GT (bass, 3.0);
    EXPECT_LT (bass, 4.5);
    // The cutoff is 3.5 kHz at this setting, so both 6 and 10 kHz lie on the falling slope, the
    // second further down.
    EXPECT_LT (decibels (sineGain (6000.0, rate, 100.0f) / reference), -6.0);
    EXPECT_LT (decibels (sineGain (10000.0, rate, 100.0f) / reference), -15.0);
}

TEST (AnalogueCharacter, ProcessesOnlyTheFirstEighteenChannels)
{
    States states {};
    juce::AudioBuffer<float> buffer (20, 1024);
    fillSine (buffer, 440.0, 44100.0, 0.5f);
    const juce::AudioBuffer<float> before (buffer);

    runStage (states, buffer, 44100.0, 100.0f);

    for (int ch = 0; ch < 20; ++ch)
    {
        const bool same = std::memcmp (before.getReadPointer (ch), buffer.getReadPointer (ch), 1024 * sizeof (float))
                          == 0;
        // One comparison checks both directions: channels below the count must have changed, and
        // those from the count on must be identical to the bit. States has just count entries, so
        // a further channel would have no state of its own.
        EXPECT_EQ (ch >= orvane::OutputChannels::count, same) << "channel " << ch;
    }
}

TEST (AnalogueCharacter, PrepareToPlayZeroesTheProcessorsStates)
{
    orvane::test::MemoryImageBuilder image;
    image.tone (0).blocks (0, 0, 1).sine (64.0);
    image.patch (0).name ("SINE").mapA (0);

    orvane::test::ProcessorHarness host;
    ASSERT_TRUE (host.processor.installImage (image.build(), "SINE", {}));
    host.setParameter ("character", 100.0f);
    // The stage must have been fed before its states hold anything; otherwise the silence at the
    // end would prove nothing.
    ASSERT_GT (host.noteBlock (60), 0.0f);

    // With the voices gone the stage still rings and hisses from what it holds...
    orvane::test::ProcessorInternals::mainEngine (host.processor).reset();
    ASSERT_GT (host.block(), 0.0f);

    // ...until prepareToPlay starts it from zero: silence in, exact silence out.
    host.processor.prepareToPlay (44100.0, host.blockSize);
    EXPECT_EQ (0.0f, host.block());
}
