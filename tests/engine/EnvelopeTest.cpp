/*
 * Checks the envelope generator's timing and state changes by advancing it and comparing sample
 * counts, levels and flags with values worked out by hand. The tests build a params block with
 * makeParams, hand its address to start, then step with advance; samplesUntil turns a condition
 * into a duration. Levels run from 0 to 127 in the params and in getLevel, while advance returns
 * them divided by 127. An envelope holds at its sustain point until noteOff or kill, and reports
 * finished once the release has run out.
 */
#include "engine/Envelope.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace orvane
{
namespace
{
constexpr double rate = 44100.0;

// Points are (level, rate) pairs; sustain and end are indexes into them. The casts keep the low 8
// bits, so values must lie in 0..255, and the list must fit the params' arrays.
memory::EnvelopeParams makeParams (const std::vector<std::pair<int, int>>& points, int sustain, int end)
{
    memory::EnvelopeParams p;
    for (size_t i = 0; i < points.size(); ++i)
    {
        p.level[i] = (uint8_t) points[i].first;
        p.rate[i] = (uint8_t) points[i].second;
    }
    p.sustainPoint = sustain;
    p.endPoint = end;
    return p;
}

// Advances one sample at a time; returns how many it took for done() to hold (or the limit).
template <typename Done>
int samplesUntil (Envelope& e, Done done, int limit = 5000000)
{
    // The condition is tested before the first step, so one that already holds gives 0. The limit
    // makes a stuck envelope fail a comparison instead of hanging the run.
    int n = 0;
    while (! done (e) && n < limit)
    {
        e.advance (1);
        ++n;
    }
    return n;
}

TEST (Envelope, RateLawReferenceTimes)
{
    const struct
    {
        int rateByte;
        double seconds;
    } cases[] = {
        { 127, 0.0015 }, { 96, 0.0188 }, { 64, 0.255 }, { 32, 3.47 }, { 1, 43.5 }, { 0, 43.5 }, // 0 plays as 1
        { 200, 0.0015 },                                                                        // clamped to 127
    };

    for (const auto& c : cases)
        EXPECT_NEAR (envelopeRateToSeconds (c.rateByte), c.seconds, c.seconds * 0.005) << "rate " << c.rateByte;
}

// Each scenario: attack until the envelope holds, a held level, then a release (noteOff or kill)
// until it finishes. Times in samples at 44.1 kHz.
TEST (Envelope, Scenarios)
{
    // Segments have a fixed slope, so a time is the full-range time multiplied by the part of 127
    // covered. Falling from 127 to 64 at rate 127 takes 66.15 * 63 / 127, about 33 samples, and
    // the forced fade of the remaining 64 takes 882 * 64 / 127, about 444.
    const double ms = rate / 1000.0;
    const double attack127 = 1.5 * ms; // rate 127, full range
    const double fall64 = 255.0 * ms;  // rate 64, full range
    const double forced = 20.0 * ms;   // full range

    const struct
    {
        std::string name;
        memory::EnvelopeParams params;
        float keyScale, velocityScale;
        bool kill;
        double attackSamples;
        float heldLevel;
        double releaseSamples;
    } cases[] = {
        { "reference", makeParams ({ { 127, 127 }, { 0, 64 } }, 0, 1), 1.0f, 1.0f, false, attack127, 127.0f, fall64 },
        { "key scale halves every segment", makeParams ({ { 127, 127 }, { 0, 64 } }, 0, 1), 0.5f, 1.0f, false,
          attack127 / 2, 127.0f, fall64 / 2 },
        { "velocity scale only on point 0", makeParams ({ { 127, 127 }, { 0, 64 } }, 0, 1), 1.0f, 2.0f, false,
          attack127 * 2, 127.0f, fall64 },
        { "sustain at the end point force-releases", makeParams ({ { 127, 127 }, { 100, 96 } }, 1, 1), 1.0f, 1.0f,
          false, attack127 + envelopeRateToSeconds (96) * rate * 27.0 / 127.0, 100.0f, forced * 100.0 / 127.0 },
        { "end level above zero force-releases from it", makeParams ({ { 127, 127 }, { 64, 127 } }, 0, 1), 1.0f, 1.0f,
          false, attack127, 127.0f, attack127 * 63.0 / 127.0 + forced * 64.0 / 127.0 },
        { "kill fades the held level", makeParams ({ { 100, 127 }, { 0, 1 } }, 0, 1), 1.0f, 1.0f, true,
          attack127 * 100.0 / 127.0, 100.0f, forced * 100.0 / 127.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Envelope e;
        e.start (&c.params, rate, c.keyScale, c.velocityScale);

        const int attack = samplesUntil (e, [] (const Envelope& x) { return x.holding; });
        // One percent of a 66-sample attack is less than one step, hence the floor of two samples.
        EXPECT_NEAR (attack, c.attackSamples, std::max (2.0, c.attackSamples * 0.01));
        e.advance (10000);
        EXPECT_FLOAT_EQ (e.getLevel(), c.heldLevel);

        if (c.kill)
            e.kill();
        else
            e.noteOff();
        const int release = samplesUntil (e, [] (const Envelope& x) { return x.isFinished(); });
        EXPECT_NEAR (release, c.releaseSamples, std::max (2.0, c.releaseSamples * 0.01));
        EXPECT_EQ (e.advance (32), 0.0f);
    }
}

TEST (Envelope, ReleaseBeforeSustainJumpsPastIt)
{
    // Rate 32 needs 3.47 s for the full range, so 100 samples reach a level of only about 0.08,
    // and the release comes long before sustain point 2.
    const auto params = makeParams ({ { 127, 32 }, { 100, 32 }, { 80, 32 }, { 0, 127 } }, 2, 3);
    Envelope e;
    e.start (&params, rate, 1.0f, 1.0f);
    e.advance (100);
    const float reached = e.getLevel();
    ASSERT_GT (reached, 0.0f);

    e.noteOff();
    EXPECT_EQ (e.point, 3);
    // Point 3 falls at rate 127: 1.5 ms for the full range.
    EXPECT_NEAR (samplesUntil (e, [] (const Envelope& x) { return x.isFinished(); }), 1.5 * 44.1 * reached / 127.0,
                 2.0);
}

TEST (Envelope, OneAdvanceCrossesSeveralShortSegments)
{
    // A rise of 10 takes 66.15 * 10 / 127, about 5.2 samples, so the three need about 16. A single
    // call of 32 must carry its unused samples from one point to the next.
    const auto params = makeParams ({ { 10, 127 }, { 20, 127 }, { 30, 127 }, { 0, 64 } }, 2, 3);
    Envelope e;
    e.start (&params, rate, 1.0f, 1.0f);
    EXPECT_FLOAT_EQ (e.advance (32), 30.0f / 127.0f);
    EXPECT_EQ (e.point, 2);
    EXPECT_TRUE (e.holding);
}

TEST (Envelope, StartWithoutParamsRestsUntilReleased)
{
    Envelope e;
    e.start (nullptr, rate, 1.0f, 1.0f);
    EXPECT_EQ (e.advance (32), 0.0f);
    EXPECT_FALSE (e.isFinished());
    e.noteOff();
    e.advance (32);
    EXPECT_TRUE (e.isFinished());
}

} // namespace
} // namespace orvane
