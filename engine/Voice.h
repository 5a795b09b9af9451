#pragma once

#include "engine/Envelope.h"

#include <cstdint>

namespace orvane
{

enum PressureMode
{
    pressureVibrato = 0,
    pressureLevel = 1,
    pressurePitchUp = 2,
    pressurePitchDown = 3,
    pressureCutoff = 4
};

/** One voice slot. */
struct Voice
{
    bool active = false;
    int note = 0;
    int velocity = 0;
    int channel = 0;    // 0..15
    int part = 0;       // 0..7
    int outputBus = -1; // -1 Mix, 0..7 output 1..8
    int toneIndex = -1; // RAM tone 0..31, -1 for a ROM tone
    bool keyHeld = false;
    bool sustained = false; // key released while the channel's sustain was on
    uint64_t id = 0;
    const memory::Tone* tone = nullptr;
    int bendRange = 2; // semitones
    float amplitude = 0.0f;
    double position = 0.0; // samples
    int direction = 1;
    double pitchOffset = 0.0; // semitones
    double rateRatio = 1.0;
    bool bendOn = true;
    Envelope ampEnvelope;
    Envelope filterEnvelope;
    float lfoPhase = 0.0f; // 0..1
    int lfoDelay = 0;      // samples still to wait
    float filterState[2] {};
    float polyPressure = 0.0f; // 0..1
    int pressureMode = 0;
    float pressureDepth = 0.0f; // 0..1
};

} // namespace orvane
