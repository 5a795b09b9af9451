#pragma once

#include "memory/SoundMemory.h"

namespace orvane
{

/** Segment time in seconds of an envelope rate byte, before scaling. */
double envelopeRateToSeconds (int rate) noexcept;

/** Eight-point envelope with the hardware's rate law; advanced once per render slice.
    Audio thread only (started by the engine under its lock). */
class Envelope
{
public:
    void start (const memory::EnvelopeParams* params, double sampleRate, float keyScale, float velocityScale) noexcept;
    /** Advances n samples and returns the level as 0..1. */
    float advance (int n) noexcept;
    void enterPoint (int p) noexcept;
    void noteOff() noexcept;
    /** Forced 20 ms release, whatever the state. */
    void kill() noexcept;

    bool isFinished() const noexcept { return finished; }
    float getLevel() const noexcept { return level; } // 0..127

    const memory::EnvelopeParams* params = nullptr;
    double sampleRate = 44100.0;
    float keyScale = 1.0f;
    float velocityScale = 1.0f;
    int point = 0;
    float level = 0.0f; // 0..127
    float target = 0.0f;
    float rate = 0.0f; // level units per sample
    bool gate = false;
    bool holding = false;
    bool finished = true;
    bool forced = false;

private:
    float pointRate (int p) const noexcept; // level units per sample of point p
    int endPoint() const noexcept;
    void startForcedRelease() noexcept;
};

} // namespace orvane
