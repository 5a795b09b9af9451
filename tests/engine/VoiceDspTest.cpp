/*
 * Tests the sample-level building blocks of a voice directly, without an engine: stepping a play
 * head through a loop, reading a wave between its samples, and the filter. They follow the order
 * in which the values are needed: the loop step fixes position and direction, the reader takes a
 * whole index and a fraction, and the filter handles one sample at a time. The play head and
 * filter state live in the caller's variables and are changed by the calls, so the tests keep
 * local copies and clear them between runs.
 */
#include "engine/Interpolation.h"
#include "engine/LoopStepping.h"
#include "engine/TvfFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace orvane
{
namespace
{

TEST (LoopStepping, AppliesEachModeAtItsEdges)
{
    const struct
    {
        std::string name;
        // A forward loop includes both ends, so 1000..1999 is 1000 samples long and 2000.3 wraps
        // to 1000.3. An alternating loop mirrors at its ends: in 1000..1010, position 1035 folds
        // to 985, 1015 and then 1005, turning three times, so it ends up moving down.
        LoopPoints points; // start, loop, end, mode
        double position;
        int direction;
        bool playing;
        double expectedPosition;
        int expectedDirection;
    } cases[] = {
        { "forward inside", { 0, 1000, 1999, loopForward }, 1500.0, 1, true, 1500.0, 1 },
        { "forward wraps end-inclusive", { 0, 1000, 1999, loopForward }, 2000.3, 1, true, 1000.3, 1 },
        { "forward on its end point plays it", { 0, 1000, 1999, loopForward }, 1999.0, 1, true, 1999.0, 1 },
        { "forward loop under 2 samples ends", { 0, 1998, 1999, loopForward }, 2000.0, 1, false, 0.0, 0 },
        { "alternating turns at the end", { 0, 1000, 2000, loopAlternating }, 2000.5, 1, true, 1999.5, -1 },
        { "alternating turns at the loop point", { 0, 1000, 2000, loopAlternating }, 999.5, -1, true, 1000.5, 1 },
        { "alternating descends inside", { 0, 1000, 2000, loopAlternating }, 1500.0, -1, true, 1500.0, -1 },
        { "alternating loop under 2 samples ends", { 0, 1999, 2000, loopAlternating }, 2000.5, 1, false, 0.0, 0 },
        { "one-shot ends past its end", { 0, 0, 1999, loopOneShot }, 1999.1, 1, false, 0.0, 0 },
        { "one-shot plays its last sample", { 0, 0, 1999, loopOneShot }, 1999.0, 1, true, 1999.0, 1 },
        { "reverse ends below its start", { 100, 100, 1999, loopReverse }, 99.5, -1, false, 0.0, 0 },
        { "reverse plays its start", { 100, 100, 1999, loopReverse }, 100.0, -1, true, 100.0, -1 },
        // Steps longer than the loop: the play head is wrapped or folded until it is back inside.
        { "forward runaway wraps home", { 0, 1000, 1009, loopForward }, 1044.5, 1, true, 1004.5, 1 },
        { "alternating runaway past the end", { 0, 1000, 1010, loopAlternating }, 1035.0, 1, true, 1005.0, -1 },
        { "alternating runaway below the loop", { 0, 1000, 1010, loopAlternating }, 975.0, -1, true, 1005.0, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        double position = c.position;
        int direction = c.direction;
        // When the voice ends, the position and direction are not compared, so the zeros in those
        // rows are mere fillers.
        ASSERT_EQ (stepLoop (position, direction, c.points), c.playing);
        if (c.playing)
        {
            EXPECT_NEAR (position, c.expectedPosition, 1e-9);
            EXPECT_EQ (direction, c.expectedDirection);
        }
    }
}

TEST (LoopStepping, AnyStepStaysInsideItsLoop)
{
    // Five samples long when played forward. The steps include exactly that length and one of
    // 3.0e7, six million loop lengths, so a single call has to bring the play head back from any
    // distance.
    const LoopPoints forward { 0, 100, 104, loopForward };
    const LoopPoints alternating { 0, 100, 104, loopAlternating };

    for (double step : { 0.7, 3.3, 4.9, 5.0, 7.25, 1234.5, 3.0e7 })
    {
        SCOPED_TRACE (step);
        double position = 100.0;
        int direction = 1;
        for (int k = 0; k < 200; ++k)
        {
            position += direction * step;
            ASSERT_TRUE (stepLoop (position, direction, forward));
            // The bound lies below the loop point because wrapping starts only past 104: a head at
            // 104.3 goes back by 5 to 99.3, between the last sample and the first.
            ASSERT_GT (position, 99.0);
            ASSERT_LE (position, 104.0);
        }

        position = 100.0;
        direction = 1;
        for (int k = 0; k < 200; ++k)
        {
            position += direction * step;
            ASSERT_TRUE (stepLoop (position, direction, alternating));
            // Mirroring keeps the head between the two ends; the small margin allows for rounding
            // after large steps.
            ASSERT_GE (position, 100.0 - 1e-6);
            ASSERT_LE (position, 104.0 + 1e-6);
        }
    }
}

TEST (WaveReader, InterpolatesWithClampedNeighbours)
{
    const std::vector<float> wave { 1.0f, 2.0f, 4.0f, 8.0f };
    const WaveReader reader { wave.data(), (int) wave.size() };

    const struct
    {
        bool vintage;
        int i;
        float f;
        // The cubic values at 0.5 match weights of -1, 9, 9 and -1 sixteenths. For index 3 the
        // neighbours are 4, 8, 8, 8, which gives (-4 + 72 + 72 - 8) / 16 = 8.25, so the result can
        // exceed the largest sample.
        float expected;
    } cases[] = {
        { true, 0, 0.5f, 1.5f },    { true, 3, 0.5f, 8.0f }, // the neighbour past the end is the last sample
        { false, 1, 0.0f, 2.0f },                            // passes through the samples
        { false, 0, 0.5f, 1.375f },                          // index -1 reads sample 0
        { false, 2, 0.5f, 6.125f },                          // index 4 reads sample 3
        { false, 3, 0.5f, 8.25f },
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (c.vintage ? reader.linear (c.i, c.f) : reader.cubic (c.i, c.f), c.expected)
            << (c.vintage ? "vintage " : "clean ") << c.i << " + " << c.f;
}

TEST (WaveReader, CubicReproducesARamp)
{
    std::vector<float> wave;
    for (int i = 0; i < 16; ++i)
        wave.push_back (-1.0f + 0.125f * (float) i);
    // Made after the wave is filled, since growing the vector could move its storage and leave the
    // pointer dangling.
    const WaveReader reader { wave.data(), (int) wave.size() };

    // Indexes 1 to 12 read samples 0 to 14, so no neighbour is clamped; a repeated end sample
    // would bend the ramp.
    for (int i = 1; i < 13; ++i)
        for (float f : { 0.0f, 0.25f, 0.5f, 0.9f })
            EXPECT_NEAR (reader.cubic (i, f), -1.0f + 0.125f * ((float) i + f), 1e-6f) << i << " + " << f;
}

TEST (TvfCoefficients, MapsCutoffAndResonance)
{
    constexpr double pi = 3.14159265358979;
    const struct
    {
        float cutoffIndex;
        int resonance;
        float sampleRate;
        // The cutoff is 40 * 2^(9 * index / 127) Hz, so index 63.5 lies 4.5 octaves up at about
        // 905 Hz. Resonance lowers k from 2 to 0.1 in a straight line.
        double hz;
        double k;
    } cases[] = {
        { 0.0f, 0, 44100.0f, 40.0, 2.0 },
        { -20.0f, 0, 44100.0f, 40.0, 2.0 },      // below 0 clamps
        { 127.0f, 0, 48000.0f, 20480.0, 2.0 },   // nine octaves up
        { 127.0f, 0, 44100.0f, 19845.0, 2.0 },   // kept below 0.45 x the rate
        { 300.0f, 127, 48000.0f, 20480.0, 0.1 }, // above 127 clamps; full resonance
        { 63.5f, 64, 44100.0f, 40.0 * std::pow (2.0, 4.5), 2.0 - 1.9 * 64.0 / 127.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.cutoffIndex);
        const auto t = TvfCoefficients::make (c.cutoffIndex, c.resonance, c.sampleRate);
        // Recovers g and k from the stored coefficients: a2 / a1 is g, and a1 = 1 / (1 + g * (g +
        // k)) is solved for k.
        const double g = (double) t.a2 / t.a1;
        EXPECT_NEAR (g, std::tan (pi * c.hz / c.sampleRate), g * 1e-4);
        EXPECT_NEAR ((1.0 / t.a1 - 1.0) / g - g, c.k, 1e-3);
    }
}

TEST (TvfCoefficients, PassesDcAndCutsAboveCutoff)
{
    const auto t = TvfCoefficients::make (40.0f, 0, 44100.0f); // about 285 Hz
    float s1 = 0.0f, s2 = 0.0f;
    float y = 0.0f;
    for (int i = 0; i < 20000; ++i)
        y = t.process (1.0f, s1, s2);
    EXPECT_NEAR (y, 1.0f, 1e-3f);

    // Nyquist-rate alternation is almost gone.
    s1 = s2 = 0.0f;
    float peak = 0.0f;
    for (int i = 0; i < 20000; ++i)
    {
        y = t.process ((i & 1) != 0 ? 1.0f : -1.0f, s1, s2);
        // The first half is left out because the filter starts from zero and needs time to settle.
        if (i > 10000)
            peak = std::max (peak, std::abs (y));
    }
    EXPECT_LT (peak, 1e-3f);
}

} // namespace
} // namespace orvane
