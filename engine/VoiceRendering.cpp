#include "engine/Engine.h"

#include "engine/Interpolation.h"
#include "engine/LoopStepping.h"
#include "engine/TvfFilter.h"

#include <algorithm>
#include <cmath>

namespace orvane
{
namespace
{
constexpr float twoPi = 6.28318530717959f;
constexpr float byteScale = 1.0f / 127.0f; // tone parameter bytes 0..127 to 0..1

constexpr float defaultLfoHz = 5.5f; // LFO rate 0
constexpr float slowestLfoHz = 0.1f; // rate 127 is eight octaves above

constexpr double vibratoSemitones = 0.6;     // mod wheel or pressure at full scale
constexpr double lfoPitchSemitones = 2.0;    // tone LFO pitch depth 127, square law
constexpr float lfoFilterSteps = 24.0f;      // cutoff index swing at LFO filter depth 127
constexpr float pressureFilterSteps = 48.0f; // cutoff index swing at full pressure
constexpr float pressureLevelBoost = 0.6f;   // gain rise at full pressure
constexpr float filterKeyFollowUnit = 64.0f; // key follow 64 tracks the keyboard one step per key
constexpr float openCutoff = 127.0f;
constexpr int centreKey = 60;

float lfoRateHz (int rate) noexcept
{
    return rate < 1 ? defaultLfoHz : slowestLfoHz * std::exp2 ((float) rate * byteScale * 8.0f);
}

struct PressureTargets
{
    float vibrato = 0.0f;
    float level = 0.0f;
    float pitch = 0.0f; // semitones per bend range
    float filter = 0.0f;
};

PressureTargets routePressure (int mode, float pressure) noexcept
{
    PressureTargets t;
    switch (mode)
    {
        case pressureVibrato:
            t.vibrato = pressure;
            break;
        case pressureLevel:
            t.level = pressure;
            break;
        case pressurePitchUp:
            t.pitch = pressure;
            break;
        case pressurePitchDown:
            t.pitch = -pressure;
            break;
        case pressureCutoff:
            t.filter = pressure;
            break;
        default:
            break;
    }
    return t;
}

/** The per-sample loop of one slice. Returns false when playback ends inside the slice. */
template <bool vintage, bool filtered>
bool playSamples (const WaveReader& wave, const LoopPoints& points, const TvfCoefficients& tvf, float* state,
                  double& position, int& direction, double step, float gain, float* left, float* right, int n) noexcept
{
    float s1 = state[0], s2 = state[1];
    const double lastReadable = (double) wave.length;
    bool playing = true;

    for (int k = 0; k < n; ++k)
    {
        if (! stepLoop (position, direction, points))
        {
            playing = false;
            break;
        }

        // Bounded before the int conversion; the reader clamps the neighbours.
        const double readPosition = std::clamp (position, -1.0, lastReadable);
        const int i = (int) readPosition;
        const auto f = (float) (readPosition - i);

        float x = vintage ? wave.linear (i, f) : wave.cubic (i, f);
        if (filtered)
            x = tvf.process (x, s1, s2);

        const float y = x * gain;
        left[k] += y;
        if (right != nullptr)
            right[k] += y;

        position += direction > 0 ? step : -step;
    }

    if (filtered)
    {
        state[0] = s1;
        state[1] = s2;
    }
    return playing;
}
} // namespace

void Engine::renderVoice (Voice& voice, float* left, float* right, int n) noexcept
{
    const auto* tone = voice.tone;
    if (tone == nullptr || tone->wave == nullptr || tone->waveLength <= 0)
    {
        voice.active = false;
        return;
    }

    const float tva = voice.ampEnvelope.advance (n);
    const float tvf = voice.filterEnvelope.advance (n);
    if (voice.ampEnvelope.isFinished())
    {
        voice.active = false;
        return;
    }

    const auto rate = (float) sampleRate;

    // The LFO phase runs on during the delay; only its output is held at zero.
    float lfo = 0.0f;
    if (voice.lfoDelay >= 1)
        voice.lfoDelay -= n;
    else
        lfo = std::sin (twoPi * voice.lfoPhase);
    const float phase = voice.lfoPhase + (float) n * lfoRateHz (tone->lfoRate) / rate;
    voice.lfoPhase = phase - std::floor (phase);

    const auto& channel = channels[voice.channel];
    const auto pressure = routePressure (voice.pressureMode,
                                         std::max (voice.polyPressure, channel.pressure) * voice.pressureDepth);

    // The whole pitch sum is double: the step it gives is accumulated into the position.
    const double pitchDepth = tone->lfoPitchDepth / 127.0;
    double pitch = (((double) pressure.vibrato + channel.modWheel) * vibratoSemitones
                    + lfoPitchSemitones * pitchDepth * pitchDepth)
                       * lfo
                   + settings.tune / 100.0 + voice.pitchOffset;
    if (voice.bendOn)
        pitch += ((double) pressure.pitch + channel.pitchBend) * voice.bendRange;
    const double step = std::exp2 (pitch / 12.0) * voice.rateRatio;

    const float envelopeDepth = (float) tone->filterEnvDepth * (tone->filterEnvInvert ? -1.0f : 1.0f);
    const float cutoffIndex = envelopeDepth * tvf + (float) tone->cutoff
                              + (float) tone->filterKeyFollow / filterKeyFollowUnit * (float) (voice.note - centreKey)
                              + (float) tone->lfoFilterDepth * byteScale * lfoFilterSteps * lfo
                              + pressure.filter * pressureFilterSteps;
    const bool filtered = settings.filterOn && tone->filterSwitch && (cutoffIndex < openCutoff || tone->resonance != 0);
    const auto coefficients = filtered ? TvfCoefficients::make (cutoffIndex, tone->resonance, rate)
                                       : TvfCoefficients {};

    // The LFO dips the level by at most half; the envelope acts on a square law.
    const float tremolo = 1.0f - (float) tone->lfoLevelDepth * byteScale * 0.5f * (lfo + 1.0f) * 0.5f;
    const float gain = tremolo * tva * tva * voice.amplitude * (1.0f + pressureLevelBoost * pressure.level);

    const WaveReader wave { tone->wave, tone->waveLength };
    const LoopPoints points { (double) tone->startPoint, (double) tone->loopPoint, (double) tone->endPoint,
                              tone->loopMode };

    auto play = settings.vintage ? (filtered ? playSamples<true, true> : playSamples<true, false>)
                                 : (filtered ? playSamples<false, true> : playSamples<false, false>);

    if (! play (wave, points, coefficients, voice.filterState, voice.position, voice.direction, step, gain, left, right,
                n))
        voice.active = false;
}

} // namespace orvane
