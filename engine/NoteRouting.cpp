// Note routing (play modes, keymaps, patch structures) and voice allocation. Audio thread only.

#include "engine/Engine.h"
#include "engine/VoiceReservations.h"
#include "memory/SoundMemory.h"

#include <algorithm>
#include <cmath>

namespace orvane
{

/** Exponent of (velocity / 127) for each of a tone's velocity curves 0..5. */
constexpr float velocityCurveExponents[6] = { 0.0f, 0.5f, 1.0f, 1.5f, 2.0f, 3.0f };

namespace
{
constexpr int lowestKey = 12; // keymaps cover MIDI keys 12..120
constexpr int highestKey = 120;
constexpr int highestToneNumber = 95; // 0..31 RAM tones, 32..95 ROM tones
constexpr int firstRomTone = 32;
constexpr float unisonLevel = 0.75f;
constexpr double maxLfoDelaySeconds = 3.0; // at an LFO delay of 127

enum Structure
{
    structureNormal = 0,
    structureVelocitySwitch = 1,
    structureCrossfade = 2,
    structureMix = 3,
    structureUnison = 4
};

// ROM tones carry no wave, so they never pass.
bool isPlayable (const memory::Tone* tone) noexcept
{
    return tone != nullptr && tone->present && tone->wave != nullptr && tone->waveLength > 0;
}
} // namespace

// The counter goes up even when tone and part repeat, so the same note played twice still shows.
// The relaxed stores are each atomic but set no order among the three.
void Engine::setLastNote (int tone, int part) noexcept
{
    status.lastNote.tone.store (tone, std::memory_order_relaxed);
    status.lastNote.part.store (part, std::memory_order_relaxed);
    status.lastNote.counter.fetch_add (1, std::memory_order_relaxed);
}

// With multi at 0 a note goes to one tone or one patch as part 0, whatever its channel. Otherwise
// it goes to each part set to that channel with a level above 0, so one key can layer several
// parts.
void Engine::noteOn (int channel, int note, int velocity) noexcept
{
    if (memory == nullptr)
        return;

    if (settings.multi == 0)
    {
        const int tonePlay = settings.tonePlay;
        if (tonePlay < 0 || tonePlay > highestToneNumber)
        {
            playPatchNote (0, settings.patch, 1.0f, channel, note, velocity);
            return;
        }

        // Tone play: one tone across the whole keyboard, no keymap or key range.
        const auto* tone = memory->getTone (tonePlay);
        if (! isPlayable (tone))
        {
            setLastNote (tonePlay, 0);
            return;
        }
        // The patch still supplies level, octave, bend range, pressure and output assignment here;
        // its structure and retrigger are not applied.
        const auto& patch = memory->patches[(size_t) std::clamp (settings.patch, 0, numPatches - 1)];
        status.partActivity[0].fetch_add (1, std::memory_order_relaxed);
        startVoice (*tone, patch, 0, channel, note, velocity, (float) patch.level / 127.0f, 0.0);
        return;
    }

    for (int k = 0; k < numParts; ++k)
    {
        const auto& part = settings.parts[k];
        if (part.channel == channel && part.level > 0.0f)
            playPatchNote (k, part.patch, part.level, channel, note, velocity);
    }
}

void Engine::playPatchNote (int part, int patchIndex, float level, int channel, int note, int velocity) noexcept
{
    const auto& patch = memory->patches[(size_t) std::clamp (patchIndex, 0, numPatches - 1)];
    const float x = (float) patch.level * level / 127.0f;

    status.partActivity[part].fetch_add (1, std::memory_order_relaxed);

    // Matching voices are killed before the new ones start, otherwise the note would cut off its
    // own layers. Key and part are compared, not channel.
    if (patch.retrigger)
        for (auto& voice : voices)
            if (voice.active && voice.note == note && voice.part == part)
                voice.ampEnvelope.kill();

    const memory::Tone* toneA = nullptr;
    const memory::Tone* toneB = nullptr;
    // Outside keys 12..120 both tones stay null and nothing sounds. The check also keeps the
    // keymap index valid: key 12 reads entry 0 and key 120 entry 108.
    if (note >= lowestKey && note <= highestKey)
    {
        toneA = memory->getTone (patch.toneForKey (note, false));
        toneB = memory->getTone (patch.toneForKey (note, true));
        if (! isPlayable (toneA))
            toneA = nullptr;
        if (! isPlayable (toneB))
            toneB = nullptr;

        // A key that only reaches a silent ROM tone still moves the panel to it.
        const int entryA = patch.keymapA[note - lowestKey];
        if (toneA == nullptr && toneB == nullptr && entryA >= firstRomTone && entryA <= highestToneNumber)
            setLastNote (entryA, part);
    }

    const float v = (float) velocity / 127.0f;
    auto start = [&] (const memory::Tone* tone, float toneLevel, double detune)
    {
        if (tone != nullptr)
            startVoice (*tone, patch, part, channel, note, velocity, toneLevel, detune);
    };

    switch (patch.structure)
    {
        case structureNormal:
            start (toneA, x, 0.0);
            break;
        case structureVelocitySwitch:
            // The threshold itself belongs to tone B: with a switch at 90, velocity 89 plays A and
            // 90 plays B. If the chosen tone is null, the other does not step in.
            start (velocity >= patch.velocitySwitch ? toneB : toneA, x, 0.0);
            break;
        case structureCrossfade:
            // The two shares add up to x: velocity 64 gives about 0.496 to A and 0.504 to B. At
            // 127 A still asks for a voice, at zero level.
            start (toneA, x * (1.0f - v), 0.0);
            start (toneB, x * v, 0.0);
            break;
        case structureMix:
            start (toneA, x, 0.0);
            // Sensitivity sets the exponent: 0 keeps B at full level, 32 follows velocity
            // linearly, and 64 squares it, so velocity 64 gives about 0.25.
            start (toneB, x * std::pow (v, (float) patch.mixSensitivity / 32.0f), 0.0);
            break;
        case structureUnison:
            start (toneA, unisonLevel * x, 0.0);
            start (toneA, unisonLevel * x, (double) patch.detune);
            break;
        default:
            break;
    }
}

void Engine::startVoice (const memory::Tone& tone, const memory::Patch& patch, int part, int channel, int note,
                         int velocity, float level, double detune) noexcept
{
    auto* slot = allocateVoice (part);
    if (slot == nullptr)
        return;

    auto& voice = *slot;
    // A reused slot is wiped first, so filter state, sustain and pressure do not carry over from
    // its last note.
    voice = Voice {};
    voice.active = true;
    voice.note = note;
    voice.velocity = velocity;
    voice.channel = channel;
    voice.part = part;

    if (settings.routing == 1) // Disk Assign; the patch's 8 defers to each tone
        voice.outputBus = patch.outputAssign == 8 ? tone.outputAssign : patch.outputAssign;
    else if (settings.routing == 2) // Per Part
        voice.outputBus = part;

    voice.keyHeld = true;
    // Ids rise with each start, so allocateVoice can take the smallest as the oldest.
    voice.id = ++nextVoiceId;
    voice.tone = &tone;
    // The subtraction only holds for a tone stored inside memory->tones, so a ROM tone gets -1
    // instead.
    voice.toneIndex = tone.romTone ? -1 : (int) (&tone - memory->tones.data());
    setLastNote (voice.toneIndex, part);

    voice.bendRange = patch.bendRange;
    voice.pressureMode = patch.pressureAssign;
    voice.pressureDepth = tone.pressureSwitch ? (float) patch.pressureDepth / 127.0f : 0.0f;

    const float curve = velocityCurveExponents[std::clamp (tone.velocityCurve, 0, 5)];
    // Velocity is kept at 1 or above so no curve reaches zero by itself. Curve 0 ignores velocity;
    // at velocity 64, curve 2 gives about 0.50 and curve 4 about 0.25 before the levels are
    // applied.
    voice.amplitude = std::pow ((float) std::clamp (velocity, 1, 127) / 127.0f, curve) * (float) tone.level / 127.0f
                      * level;

    // Without key follow the tone sounds at its root pitch and ignores its coarse tune.
    voice.pitchOffset = tone.fineTune / 100.0 + detune / 100.0 + 12.0 * patch.octave;
    if (tone.keyFollow)
        voice.pitchOffset += tone.coarseTune + note - tone.rootKey;

    voice.rateRatio = tone.sampleRate / sampleRate;
    voice.bendOn = tone.benderSwitch;

    constexpr uint8_t loopModeReverse = 3;
    if (tone.loopMode == loopModeReverse)
    {
        voice.position = tone.endPoint;
        voice.direction = -1;
    }
    else
    {
        voice.position = tone.startPoint;
        voice.direction = 1;
    }

    // Key 60 and velocity 64 give a neutral factor of 1. With envKeyTime at 64 each octave up
    // halves keyScale, so key 72 gives 0.5.
    const auto keyScale = std::exp2 (-(note - 60) / 12.0f * (float) tone.envKeyTime / 64.0f);
    const auto velocityScale = std::exp2 (-(velocity - 64) / 64.0f * (float) tone.envVelocityTime / 32.0f);
    voice.ampEnvelope.start (&tone.ampEnvelope, sampleRate, keyScale, velocityScale);
    voice.filterEnvelope.start (&tone.filterEnvelope, sampleRate, keyScale, velocityScale);

    voice.lfoPhase = 0.0f;
    // Held in samples because renderVoice subtracts each slice's length; a setting of 127 at 48000
    // Hz waits 144000 samples.
    voice.lfoDelay = (int) ((double) tone.lfoDelay / 127.0 * maxLfoDelaySeconds * sampleRate);
}

// Tries the part's quota, then a free slot, then stealing, all within the first n slots. Null
// means no slot may be used, and startVoice then drops the note.
Voice* Engine::allocateVoice (int part) noexcept
{
    const int n = std::clamp (settings.polyphony, 1, numVoices);
    const int mode = settings.voiceMode;

    // Fixed voice modes: a part at its quota may only reuse its own oldest released voice.
    if (settings.multi == 1 && mode >= voiceModeV1 && mode <= voiceModeV22 && part >= 0 && part < numParts)
    {
        int count = 0;
        Voice* oldestReleased = nullptr;
        for (int i = 0; i < n; ++i)
        {
            auto& voice = voices[i];
            if (! voice.active || voice.part != part)
                continue;
            ++count;
            if (! voice.keyHeld && (oldestReleased == nullptr || voice.id < oldestReleased->id))
                oldestReleased = &voice;
        }
        // Released voices count too. In V2 part 1 may hold two voices, so a third note reuses its
        // oldest released one, or is dropped when both are held. A quota of 0 is met at once, so
        // that part gets no voice.
        if (count >= voiceReservations[mode - voiceModeV1][part])
            return oldestReleased;
    }

    for (int i = 0; i < n; ++i)
        if (! voices[i].active)
            return &voices[i];

    // Steal: released before held, then the quietest; ties keep the lower slot. VAF never steals a held key.
    Voice* candidate = nullptr;
    for (int i = 0; i < n; ++i)
    {
        auto& voice = voices[i];
        if (mode == voiceModeVAF && voice.keyHeld)
            continue;
        if (candidate == nullptr || (! voice.keyHeld && candidate->keyHeld)
            || (voice.keyHeld == candidate->keyHeld
                && candidate->ampEnvelope.getLevel() > voice.ampEnvelope.getLevel()))
            candidate = &voice;
    }
    // Null only in VAF with a held key in each of the n slots; in other modes the first slot
    // always becomes a candidate, as n is at least 1.
    return candidate;
}

} // namespace orvane
