/*
 * Moves a level between 0 and 127 in straight lines through up to eight points. start aims at
 * point 0, and each advance call spends its samples on as many segments as they cover. The level
 * holds at the sustain point until noteOff sends it on, and a forced release overrides the points
 * with a fast fall to zero. Once finished, it returns 0 until started again.
 */
#include "engine/Envelope.h"

#include <algorithm>
#include <cmath>

namespace orvane
{
namespace
{
constexpr double minimumSegmentSeconds = 0.0001;
constexpr double forcedReleaseSeconds = 0.02; // full scale to zero
constexpr float fullScale = 127.0f;
constexpr int lastPointIndex = 7;
} // namespace

double envelopeRateToSeconds (int rate) noexcept
{
    // Rate 0 plays as the slowest rate, 1.
    const int r = rate <= 0 ? 1 : std::min (rate, 127);
    // The time doubles for every 8.5 steps down: rate 127 gives 1.5 ms, rate 110 gives 6 ms and
    // rate 1 about 43 s.
    return std::exp2 ((127 - r) / 8.5) * 0.0015;
}

void Envelope::start (const memory::EnvelopeParams* newParams, double newSampleRate, float newKeyScale,
                      float newVelocityScale) noexcept
{
    params = newParams;
    sampleRate = newSampleRate;
    keyScale = newKeyScale;
    velocityScale = newVelocityScale;
    point = 0;
    level = 0.0f;
    gate = true;
    holding = false;
    finished = false;
    forced = false;

    if (params == nullptr || params->endPoint < 0)
    {
        // Nothing to walk: rest at zero until the key goes up.
        target = 0.0f;
        rate = 0.0f;
        holding = true;
        return;
    }

    target = params->level[0];
    rate = pointRate (0);
}

float Envelope::pointRate (int p) const noexcept
{
    double seconds = envelopeRateToSeconds (params->rate[p]) * keyScale;
    if (p == 0)
        seconds *= velocityScale; // velocity shortens or stretches the attack only
    seconds = std::max (seconds, minimumSegmentSeconds);
    // The time is that of a full 0 to 127 sweep, so shorter moves end sooner. At 6 ms and 44,100
    // Hz the speed is about 0.48 per sample, and a move of 64 takes about 133 samples.
    return (float) (fullScale / (seconds * sampleRate));
}

int Envelope::endPoint() const noexcept
{
    return std::min (params->endPoint, lastPointIndex);
}

void Envelope::enterPoint (int p) noexcept
{
    point = p;
    holding = false;

    if (forced || params == nullptr)
        return;

    // Past the last point the level stays where it is while the key is down; with the key up it
    // must still reach zero, so the forced release takes over.
    if (p > endPoint())
    {
        target = level;
        rate = 0.0f;
        holding = true;
        if (! gate)
            startForcedRelease();
        return;
    }

    target = params->level[p];
    rate = pointRate (p);
}

float Envelope::advance (int n) noexcept
{
    if (finished)
        return 0.0f;

    auto remaining = (float) n;

    while (remaining > 0.0f && ! finished && ! holding)
    {
        const float distance = std::abs (target - level);
        const float steps = rate > 0.0f ? distance / rate : 0.0f;

        if (remaining < steps)
        {
            level += target > level ? rate * remaining : -rate * remaining;
            break;
        }

        level = target;

        if (forced)
        {
            level = 0.0f;
            finished = true;
            break;
        }

        if (params == nullptr)
        {
            holding = true;
            break;
        }

        // Checked only while the key is down, so a released envelope runs through this point.
        if (gate && point == params->sustainPoint)
        {
            holding = true;
            break;
        }

        if (point >= endPoint() && target <= 0.0f)
        {
            finished = true;
            break;
        }

        // Unused samples carry over: from 0 to 10 at 2 per sample takes 5 of 32, leaving 27 for
        // the next point.
        remaining -= steps;
        enterPoint (point + 1);
    }

    return level / fullScale;
}

void Envelope::noteOff() noexcept
{
    if (finished || ! gate)
        return;

    gate = false;

    // No points remain for a release here, so the short forced fall replaces them.
    if (params == nullptr || point > endPoint() || params->sustainPoint >= endPoint())
    {
        startForcedRelease();
        return;
    }

    if (params->sustainPoint < point)
        return; // already past the sustain point: the remaining points play out

    // With sustain point 2, a key released during point 0 jumps straight to point 3, starting from
    // the current level.
    point = params->sustainPoint + 1;
    holding = false;
    if (forced)
        return;

    target = params->level[point];
    rate = pointRate (point);
}

void Envelope::kill() noexcept
{
    startForcedRelease();
}

void Envelope::startForcedRelease() noexcept
{
    // This flag makes advance finish at zero and stops enterPoint and noteOff from setting a new
    // target. From full scale the fall lasts 882 samples at 44,100 Hz, from half scale 441.
    forced = true;
    holding = false;
    target = 0.0f;
    rate = (float) (fullScale / (forcedReleaseSeconds * sampleRate));
}

} // namespace orvane
