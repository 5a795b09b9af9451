/*
 * Holds a decoded sound memory to its promises, first as data and then as sound.
 * checkDecodedRanges goes through the memo, the Part Set, the patches and the tones, while
 * checkPlayback hands a memory to an Engine and strikes keys in Single mode, tone play and Multi
 * mode. Each strike renders two blocks, and a sample that is not finite counts as a broken
 * promise. Neither function reports a verdict: FUZZ_CHECK aborts at the first failure, so
 * returning at all means the checks held.
 */
#include "fuzz/MemoryChecks.h"

#include "engine/Engine.h"
#include "fuzz/FuzzTarget.h"
#include "memory/DiskLayout.h"

#include <array>
#include <cmath>
#include <vector>

namespace orvane::fuzz
{
namespace
{
namespace layout = memory::layout;

constexpr int blockLength = 128; // samples per rendered block
constexpr int playedKeys[] = { 12, 60, 120 };

bool inRange (int value, int low, int high)
{
    return value >= low && value <= high;
}

bool isText (const std::string& text, std::size_t maxLength)
{
    if (text.size() > maxLength)
        return false;
    // Bytes of 128 and up fail whether char is signed or not: they read either as negative, so
    // below 32, or as more than 126.
    for (const char c : text)
        if (c < 32 || c > 126)
            return false;
    return true;
}

void checkEnvelope (const memory::EnvelopeParams& envelope)
{
    for (int n = 0; n < 8; ++n)
        FUZZ_CHECK (envelope.level[n] <= 127 && envelope.rate[n] <= 127);
    FUZZ_CHECK (inRange (envelope.endPoint, 0, 7));
    // The sustain point may equal the end point but not pass it: with endPoint 3, values 0 to 3
    // pass and 4 fails.
    FUZZ_CHECK (inRange (envelope.sustainPoint, 0, envelope.endPoint));
}

void checkTone (const memory::SoundMemory& memory, const memory::Tone& tone)
{
    FUZZ_CHECK (isText (tone.name, 8));
    FUZZ_CHECK (tone.sampleRate == 15000.0 || tone.sampleRate == 30000.0);
    FUZZ_CHECK (tone.loopMode <= 3);
    FUZZ_CHECK (inRange (tone.rootKey, 0, 127) && inRange (tone.level, 0, 127));
    FUZZ_CHECK (inRange (tone.cutoff, 0, 127) && inRange (tone.resonance, 0, 127));
    FUZZ_CHECK (inRange (tone.velocityCurve, 0, 5) && inRange (tone.outputAssign, 0, 7));
    checkEnvelope (tone.ampEnvelope);
    checkEnvelope (tone.filterEnvelope);

    // Absent tones have only the value ranges above checked; their wave and points are not looked
    // at.
    if (! tone.present)
        return;

    // Must come before the next line, which uses waveBank as an index.
    FUZZ_CHECK (! tone.romTone && inRange (tone.waveBank, 0, 1));
    const auto& bank = memory.waveBanks[tone.waveBank];
    FUZZ_CHECK (tone.wave != nullptr && tone.wave >= bank.data());
    FUZZ_CHECK (tone.waveLength > 0 && tone.wave + tone.waveLength <= bank.data() + bank.size());
    // endPoint is the last sample itself, not one past it, so a wave of 100 samples allows 99 at
    // most.
    FUZZ_CHECK (0 <= tone.startPoint && tone.startPoint < tone.endPoint && tone.endPoint < tone.waveLength);
    FUZZ_CHECK (inRange (tone.loopPoint, tone.startPoint, tone.endPoint));
}

/** Renders one block into all 18 outputs and checks every sample. */
void render (Engine& engine, const juce::MidiBuffer& midi)
{
    // Shared by every call, so each call clears them first; otherwise a channel the engine leaves
    // unwritten would show the samples of an earlier block.
    static std::array<std::array<float, blockLength>, OutputChannels::count> channels;
    OutputChannels outputs;
    for (int i = 0; i < OutputChannels::count; ++i)
    {
        channels[(size_t) i].fill (0.0f);
        outputs[i] = channels[(size_t) i].data();
    }

    engine.render (outputs, midi, blockLength);

    for (const auto& channel : channels)
        for (const float sample : channel)
            FUZZ_CHECK (std::isfinite (sample));
}

/** Strikes the played keys on a channel, holds them for a block, releases them for another. */
void strikeKeys (Engine& engine, int channel)
{
    juce::MidiBuffer on, off;
    for (const int key : playedKeys)
    {
        // Channels count from 0 here and from 1 in JUCE. The velocity follows the key and stays
        // within 1 to 127, giving 13, 61 and 121; a velocity of 0 would make the note-on a
        // note-off.
        on.addEvent (juce::MidiMessage::noteOn (channel + 1, key, (juce::uint8) (key % 127 + 1)), 0);
        off.addEvent (juce::MidiMessage::noteOff (channel + 1, key), 0);
    }
    render (engine, on);
    render (engine, off);
}
} // namespace

void checkDecodedRanges (const memory::SoundMemory& memory)
{
    FUZZ_CHECK (memory.image.size() == (size_t) layout::imageSize);
    FUZZ_CHECK (memory.machineType == "W-30" || memory.machineType == "S-550" || memory.machineType == "S-50"
                || memory.machineType == "Unknown");
    FUZZ_CHECK (isText (memory.memo, layout::memoLength));

    for (const auto& part : memory.partSet)
        FUZZ_CHECK (inRange (part.channel, -1, 15) && inRange (part.patch, 0, 15) && inRange (part.level, 0, 127));

    for (const auto& patch : memory.patches)
    {
        FUZZ_CHECK (isText (patch.name, 12));
        FUZZ_CHECK (inRange (patch.bendRange, 0, 12) && patch.structure <= 4);
        FUZZ_CHECK (inRange (patch.velocitySwitch, 0, 127) && inRange (patch.octave, -2, 2));
        FUZZ_CHECK (inRange (patch.level, 0, 127) && inRange (patch.pressureDepth, 0, 127));
        FUZZ_CHECK (inRange (patch.pressureAssign, 0, 4) && inRange (patch.mixSensitivity, 0, 127));
        FUZZ_CHECK (inRange (patch.outputAssign, 0, 8));
    }

    for (const auto& tone : memory.tones)
        checkTone (memory, tone);

    for (const auto& tone : memory.romTones)
    {
        // Being not present, a ROM tone leaves checkTone after the value ranges, so its null wave
        // is never measured.
        FUZZ_CHECK (tone.romTone && ! tone.present && tone.wave == nullptr);
        checkTone (memory, tone);
    }
}

void checkPlayback (const memory::SoundMemory& memory)
{
    Engine engine;
    engine.setSampleRate (44100.0);
    engine.setMemory (&memory);

    // Looks for one key, on either layer, that leads to a present tone. ROM tones are not marked
    // present, so a patch built only on them is skipped in Single mode.
    const auto reachesSound = [&memory] (const memory::Patch& patch)
    {
        for (int key = layout::lowestKey; key <= layout::highestKey; ++key)
            for (const bool layerB : { false, true })
                if (const auto* tone = memory.getTone (patch.toneForKey (key, layerB));
                    tone != nullptr && tone->present)
                    return true;
        return false;
    };

    // Single mode: every patch that can sound, each through a different voice mode and routing.
    for (int patch = 0; patch < Engine::numPatches; ++patch)
    {
        if (! reachesSound (memory.patches[(size_t) patch]))
            continue;

        // Fresh settings keep one pass from leaking into the next. Patch 5, for example, plays on
        // channel index 5 with routing 2, voice mode 5 and vintage on.
        engine.settings = {};
        engine.settings.patch = patch;
        engine.settings.routing = patch % 3;
        engine.settings.voiceMode = patch;
        engine.settings.vintage = patch % 2 == 1;
        strikeKeys (engine, patch);
    }

    // Tone play: every present tone, and a ROM tone, across the keyboard.
    for (int tone = 0; tone <= layout::firstRomTone; ++tone)
    {
        // The last index is the first ROM tone, which lies outside memory.tones, so the bound is
        // tested before the array is read.
        if (tone < layout::firstRomTone && ! memory.tones[(size_t) tone].present)
            continue;

        engine.settings = {};
        engine.settings.tonePlay = tone;
        strikeKeys (engine, 0);
    }

    // Multi mode with the disk's own Part Set, on each part's channel.
    engine.settings = {};
    engine.settings.multi = 1;
    engine.settings.voiceMode = voiceModeV1 + 7;
    for (int k = 0; k < Engine::numParts; ++k)
    {
        const auto& entry = memory.partSet[(size_t) k];
        // Parts are filled in and struck one by one, so a part sounds while the later ones still
        // hold their defaults. Level 127 becomes 1.0.
        engine.settings.parts[k] = { entry.channel, entry.patch, (float) entry.level / 127.0f };
        // A part on channel -1 is set but not struck, as -1 would turn into MIDI channel 0, which
        // does not exist.
        if (entry.channel >= 0)
            strikeKeys (engine, entry.channel);
    }
}

} // namespace orvane::fuzz
