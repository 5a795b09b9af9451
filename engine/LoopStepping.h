#pragma once

#include <cmath>

namespace orvane
{

enum LoopMode
{
    loopForward = 0,
    loopAlternating = 1,
    loopOneShot = 2,
    loopReverse = 3
};

/** A tone's play range in samples from its first sample; the end point is inclusive. */
struct LoopPoints
{
    double start = 0.0;
    double loop = 0.0;
    double end = 0.0;
    int mode = loopOneShot;
};

namespace detail
{
// A step longer than the loop can leave the play head outside it after one wrap or fold.
// These finish the job in closed form, so any step lands back inside the loop.
inline double wrapIntoLoop (double position, const LoopPoints& p) noexcept
{
    const double length = p.end - p.loop + 1.0;
    return position - std::ceil ((position - p.end) / length) * length;
}

inline void foldIntoLoop (double& position, int& direction, const LoopPoints& p) noexcept
{
    // Unfold the ping-pong into one forward run of period 2 x span, then fold back.
    const double span = p.end - p.loop;
    const double period = 2.0 * span;
    const double unfolded = direction > 0 ? position - p.loop : period - (position - p.loop);
    const double phase = unfolded - std::floor (unfolded / period) * period;

    if (phase <= span)
    {
        position = p.loop + phase;
        direction = 1;
    }
    else
    {
        position = p.loop + period - phase;
        direction = -1;
    }
}
} // namespace detail

/** Applies the tone's loop mode to the play head before a sample is read.
    Returns false when playback ends (one-shot or reverse past its end, or a loop under 2 samples). */
inline bool stepLoop (double& position, int& direction, const LoopPoints& p) noexcept
{
    if (direction > 0)
    {
        if (position <= p.end)
            return true;

        if (p.mode == loopForward)
        {
            if (p.end - p.loop < 2.0)
                return false;
            position -= p.end - p.loop + 1.0;
            if (position > p.end)
                position = detail::wrapIntoLoop (position, p);
            return true;
        }

        if (p.mode == loopAlternating)
        {
            if (p.end - p.loop < 2.0)
                return false;
            direction = -1;
            position = 2.0 * p.end - position;
            if (position < p.loop)
                detail::foldIntoLoop (position, direction, p);
            return true;
        }

        return false;
    }

    if (p.mode == loopAlternating && position < p.loop)
    {
        direction = 1;
        position = 2.0 * p.loop - position;
        if (position > p.end)
            detail::foldIntoLoop (position, direction, p);
        return true;
    }

    return position >= p.start;
}

} // namespace orvane
