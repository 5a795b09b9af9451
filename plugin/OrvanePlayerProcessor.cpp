/*
 * Connects the host to two sound engines, one for normal play and one for auditions. Each block
 * merges keyboard notes into the host's MIDI, tries for engineLock, copies parameters and parts
 * into engine settings, renders, and colours the result. A block that misses the lock stays silent
 * and its short events wait for the next one that gets it. Program changes found while rendering
 * take effect through atomics and programHandBack, and the message thread later shows them to the
 * host and listeners.
 */
#include "plugin/OrvanePlayerProcessor.h"

#include "plugin/OutputChannelMap.h"
#include "plugin/ParameterIds.h"

#include <cmath>
#include <algorithm>

namespace
{
namespace ids = orvane::parameterIds;

// The position in this list is the value the engine receives: 0 is VAL, 1 is VAF, and V1 to V22
// are 2 to 23. Reordering it would change what saved states and automation select.
juce::StringArray voiceModeNames()
{
    juce::StringArray names { "VAL", "VAF" };
    for (int i = 1; i <= 22; ++i)
        names.add ("V" + juce::String (i));
    return names;
}

} // namespace

// Nine stereo buses make up to 18 channels, the number characterState has room for. Only the mix
// is on by default.
juce::AudioProcessor::BusesProperties OrvanePlayerProcessor::createBusesProperties()
{
    auto buses = BusesProperties().withOutput ("Mix", juce::AudioChannelSet::stereo(), true);
    for (int i = 1; i <= 8; ++i)
        buses = buses.withOutput ("Out " + juce::String (i), juce::AudioChannelSet::stereo(), false);
    return buses;
}

namespace
{
bool isMonoOrStereo (const juce::AudioChannelSet& set)
{
    return set == juce::AudioChannelSet::mono() || set == juce::AudioChannelSet::stereo();
}

float read (const std::atomic<float>* value) noexcept
{
    return value != nullptr ? value->load (std::memory_order_relaxed) : 0.0f;
}
} // namespace

OrvanePlayerProcessor::OrvanePlayerProcessor()
    : juce::AudioProcessor (createBusesProperties()), parameters (*this, nullptr, "PARAMS", createParameterLayout())
{
    for (auto& part : parts)
        part.channel = -1;

    // Looked up once here, so that the audio thread reads plain atomics instead of searching by ID
    // in each block. The tree owns the values.
    raw.patch = parameters.getRawParameterValue (ids::patch);
    raw.volume = parameters.getRawParameterValue (ids::volume);
    raw.tune = parameters.getRawParameterValue (ids::tune);
    raw.filter = parameters.getRawParameterValue (ids::filter);
    raw.interp = parameters.getRawParameterValue (ids::interp);
    raw.polyphony = parameters.getRawParameterValue (ids::polyphony);
    raw.mode = parameters.getRawParameterValue (ids::mode);
    raw.routing = parameters.getRawParameterValue (ids::routing);
    raw.voicemode = parameters.getRawParameterValue (ids::voicemode);
    raw.character = parameters.getRawParameterValue (ids::character);

    // Part i starts on MIDI channel i + 1 with patch i, so the third part answers channel 3 with
    // the third patch.
    for (int i = 0; i < numParts; ++i)
    {
        parts[i].channel = i;
        parts[i].patch = i;
    }
}

OrvanePlayerProcessor::~OrvanePlayerProcessor()
{
    // Must happen while this object is still whole: a callback delivered later would reach members
    // already destroyed.
    cancelPendingUpdate();
}

juce::AudioProcessorValueTreeState::ParameterLayout OrvanePlayerProcessor::createParameterLayout()
{
    using namespace juce;
    // The IDs and the order of each choice are a contract with saved sessions, and
    // makeEngineSettings relies on the ranges: patch counts from 1 here but from 0 in the engine,
    // and the lowest volume means silence.
    AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (std::make_unique<AudioParameterInt> (ParameterID { ids::patch, 1 }, "Patch", 1, 16, 1));
    layout.add (std::make_unique<AudioParameterFloat> (ParameterID { ids::volume, 1 }, "Volume",
                                                       NormalisableRange<float> (-48.0f, 6.0f, 0.1f), 0.0f,
                                                       AudioParameterFloatAttributes().withLabel ("dB")));
    layout.add (std::make_unique<AudioParameterFloat> (ParameterID { ids::tune, 1 }, "Master Tune",
                                                       NormalisableRange<float> (-100.0f, 100.0f, 0.1f), 0.0f,
                                                       AudioParameterFloatAttributes().withLabel ("cents")));
    layout.add (std::make_unique<AudioParameterBool> (ParameterID { ids::filter, 1 }, "TVF Filter", true));
    layout.add (std::make_unique<AudioParameterChoice> (ParameterID { ids::interp, 1 }, "Interpolation",
                                                        StringArray { "Clean", "Vintage" }, 0));
    layout.add (std::make_unique<AudioParameterInt> (ParameterID { ids::polyphony, 1 }, "Polyphony", 1, 32, 16));
    layout.add (std::make_unique<AudioParameterChoice> (ParameterID { ids::mode, 1 }, "Play Mode",
                                                        StringArray { "Single", "Multi" }, 0));
    layout.add (std::make_unique<AudioParameterChoice> (ParameterID { ids::routing, 1 }, "Output Routing",
                                                        StringArray { "Mix", "Disk Assign", "Per Part" }, 0));
    layout.add (
        std::make_unique<AudioParameterChoice> (ParameterID { ids::voicemode, 1 }, "Voice Mode", voiceModeNames(), 0));
    layout.add (std::make_unique<AudioParameterFloat> (ParameterID { ids::character, 1 }, "Analogue Character",
                                                       NormalisableRange<float> (0.0f, 100.0f, 1.0f), 0.0f,
                                                       AudioParameterFloatAttributes().withLabel ("%")));
    return layout;
}

float OrvanePlayerProcessor::getRawValue (const char* id) const
{
    const auto* value = parameters.getRawParameterValue (id);
    jassert (value != nullptr); // not one of the layout's IDs
    return value != nullptr ? value->load() : 0.0f;
}

const juce::String OrvanePlayerProcessor::getName() const
{
    return "Orvane Player";
}

void OrvanePlayerProcessor::prepareToPlay (double newSampleRate, int)
{
    sampleRate = newSampleRate;
    for (auto& state : characterState)
        state = {};

    // A stored event is a 32-bit time, a 16-bit size and its bytes.
    constexpr size_t shortEventBytes = sizeof (int32_t) + sizeof (uint16_t) + 3;
    // Room for 5120 events of 9 bytes, 46080 bytes in all, so that merging within these limits
    // does not allocate on the audio thread.
    keyboardMidi.ensureSize ((keyboardEventCapacity + keyboardNoteCapacity) * shortEventBytes);

    // Waiting is acceptable here, unlike in processBlock. The lock keeps the rate from changing
    // under a thread that is using the engines.
    const juce::SpinLock::ScopedLockType lock (engineLock);
    mainEngine.setSampleRate (newSampleRate);
    auditionEngine.setSampleRate (newSampleRate);
}

void OrvanePlayerProcessor::releaseResources()
{
}

orvane::EngineSettings OrvanePlayerProcessor::makeEngineSettings() noexcept
{
    orvane::EngineSettings settings;
    const float volume = read (raw.volume);
    // Decibels to linear: -6 dB gives 10^-0.3, about 0.5. The bottom of the range is cut to true
    // silence instead of the 0.004 that -48 dB would give.
    settings.gain = volume > -48.0f ? std::pow (10.0f, 0.05f * volume) : 0.0f;
    settings.tune = read (raw.tune);
    settings.filterOn = read (raw.filter) > 0.5f;
    settings.vintage = read (raw.interp) > 0.5f;
    settings.polyphony = (int) read (raw.polyphony);
    settings.multi = read (raw.mode) > 0.5f ? 1 : 0;
    settings.routing = juce::jlimit (0, 2, (int) read (raw.routing));

    // The parameter's 1..16 becomes 0..15. The hand-back then settles whether that patch plays or
    // a program change the parameter has not taken yet.
    settings.patch = programHandBack.takeForBlock ((int) read (raw.patch) - 1);
    settings.tonePlay = tonePlayIndex.load();
    settings.voiceMode = (int) read (raw.voicemode);

    // Each field is atomic by itself, not the part as a whole: a block may see a new channel with
    // the old patch, which the next block puts right.
    for (int i = 0; i < numParts; ++i)
    {
        settings.parts[i].channel = parts[i].channel.load (std::memory_order_relaxed);
        settings.parts[i].patch = parts[i].patch.load (std::memory_order_relaxed);
        settings.parts[i].level = parts[i].level.load (std::memory_order_relaxed);
    }
    return settings;
}

orvane::OutputChannels OrvanePlayerProcessor::makeOutputChannels (juce::AudioBuffer<float>& buffer) const noexcept
{
    orvane::OutputBusInfo buses[9];
    const int numBuses = juce::jmin (9, getBusCount (false));
    for (int i = 0; i < numBuses; ++i)
        if (auto* bus = getBus (false, i))
            buses[i] = { bus->isEnabled(), bus->getNumberOfChannels() };

    return orvane::mapOutputChannels (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), buses, numBuses);
}

void OrvanePlayerProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    const int numSamples = buffer.getNumSamples();
    // Cleared before any early return, so a block that reaches no engine is silent.
    buffer.clear();
    // Merged before the lock is tried, so that notes clicked on the keyboard during a busy block
    // are deferred along with the host's.
    const auto& events = mergeKeyboardNotes (midi, numSamples);

    // The audio thread must not wait for a memory install, so it only tries the lock. Once held,
    // it covers the rest of the block, during which neither memory nor engine can be swapped.
    const juce::SpinLock::ScopedTryLockType lock (engineLock);
    if (! lock.isLocked())
    {
        deferredMidi.keep (events);
        return;
    }
    // What blocks that found the lock taken received: rendered over no samples, it is handled
    // before this block's own events, with no audio between.
    const auto& late = deferredMidi.take();

    // An audition brings its own memory, so it plays even when none is loaded.
    const bool auditioning = auditionActive.load() && auditionMemory != nullptr;
    // The late events have already been taken, so with nothing loaded they are dropped together
    // with this block's.
    if (! auditioning && memory == nullptr)
        return;

    mainEngine.settings = makeEngineSettings();
    const auto outputs = makeOutputChannels (buffer);

    if (auditioning)
    {
        // The audition keeps the user's volume, tuning, filter and voice settings, but plays its
        // own patch or tone in Single mode to the mix, whatever the panel selects.
        auto settings = mainEngine.settings;
        settings.multi = 0;
        settings.routing = 0;
        settings.patch = auditionPatch.load();
        settings.tonePlay = auditionTone.load();
        auditionEngine.settings = settings;
        auditionEngine.render (outputs, late, 0);
        auditionEngine.render (outputs, events, numSamples);
    }
    else
    {
        mainEngine.render (outputs, late, 0);
        mainEngine.render (outputs, events, numSamples);
    }

    // Off (buffer and states untouched) at 0.1 % or less.
    orvane::applyAnalogueCharacter (characterState, noiseRandom, sampleRate, read (raw.character), buffer);

    // A negative entry means no change. New part patches are stored in the atomics, from which the
    // next block's settings are built.
    const auto changes = mainEngine.takeProgramChanges();
    bool changed = false;
    for (int i = 0; i < numParts; ++i)
    {
        if (changes.partPatch[i] >= 0)
        {
            parts[i].patch = changes.partPatch[i];
            changed = true;
        }
    }
    if (changes.singlePatch >= 0)
    {
        // The "patch" parameter is not set here, because that would notify the host from the audio
        // thread. The choice waits in the hand-back until handleAsyncUpdate runs.
        programHandBack.choose (changes.singlePatch);
        changed = true;
    }
    if (changed)
    {
        // Set before the trigger, since the callback returns without doing anything when it finds
        // the flag clear.
        asyncPending = true;
        triggerAsyncUpdate();
    }
}

// Copies the short events, lets the keyboard state add its clicked notes and note what the host
// plays, then picks a buffer. With three host notes and two clicks the copy holds 5 > 3 events and
// is used; without clicks, 3 > 3 fails and the host's buffer is returned. With 5000 short events
// only 4096 are copied, so the host's complete buffer is returned.
const juce::MidiBuffer& OrvanePlayerProcessor::mergeKeyboardNotes (const juce::MidiBuffer& midi, int numSamples)
{
    keyboardMidi.clear();
    int shortEvents = 0;
    for (const auto event : midi)
        if (event.numBytes <= 3 && ++shortEvents <= keyboardEventCapacity)
            keyboardMidi.addEvent (event.data, event.numBytes, event.samplePosition);
    const int copied = std::min (shortEvents, keyboardEventCapacity);

    keyboardState.processNextMidiBuffer (keyboardMidi, 0, numSamples, true);

    // The copy holds the host's events in order with the keyboard's notes among them; it lacks only
    // system messages, which the engine ignores. The host's buffer is never grown here: it may be full.
    // Beyond the reserve, the host's events win over the keyboard's for that one block.
    return keyboardMidi.getNumEvents() > copied && copied == shortEvents ? keyboardMidi : midi;
}

void OrvanePlayerProcessor::handleAsyncUpdate()
{
    // Tests and clears in one step, so a program change arriving while this runs sets the flag
    // again and gets its own callback.
    if (! asyncPending.exchange (false))
        return;

    programHandBack.handBack ([this] (int patch) { showPatch (patch); });
    sendChangeMessage();
}

double OrvanePlayerProcessor::getTailLengthSeconds() const
{
    return 2.0;
}
bool OrvanePlayerProcessor::acceptsMidi() const
{
    return true;
}
bool OrvanePlayerProcessor::producesMidi() const
{
    return false;
}

bool OrvanePlayerProcessor::hasEditor() const
{
    return true;
}

int OrvanePlayerProcessor::getNumPrograms()
{
    return numPrograms;
}

int OrvanePlayerProcessor::getCurrentProgram()
{
    return getCurrentPatch();
}

// Tone play is switched off before the program is chosen, so no block plays the new program with
// the old tone still on. An index out of range is clamped, 20 becoming 15.
void OrvanePlayerProcessor::setCurrentProgram (int index)
{
    // The host's program plays at once and is saved, but "patch" keeps its value: every way of
    // telling the host that "patch" moved can reach it after a state it restores next, and the
    // host then puts the program's patch back over the restored one.
    tonePlayIndex = -1;
    programHandBack.choose (juce::jlimit (0, numPrograms - 1, index));
    sendChangeMessage();
}

// Index 0 gives "P1", or "P1 Piano" when the patch is named Piano. Holding the shared pointer
// keeps the memory alive if another thread installs a new one meanwhile.
const juce::String OrvanePlayerProcessor::getProgramName (int index)
{
    juce::String name = "P" + juce::String (index + 1);
    const auto current = getMemory();
    if (current != nullptr && index >= 0 && index < numPrograms)
    {
        const auto& patchName = current->patches[(size_t) index].name;
        if (! patchName.empty())
            name << " " << juce::String (patchName);
    }
    return name;
}

// A rename from the host is ignored; getProgramName takes names from the loaded memory.
void OrvanePlayerProcessor::changeProgramName (int, const juce::String&)
{
}

// The mix bus must be mono or stereo and cannot be switched off, since a disabled set is neither.
// The other outputs may also be disabled.
bool OrvanePlayerProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    if (layouts.outputBuses.isEmpty() || ! isMonoOrStereo (layouts.outputBuses.getReference (0)))
        return false;

    for (int i = 1; i < layouts.outputBuses.size(); ++i)
    {
        const auto& set = layouts.outputBuses.getReference (i);
        if (! set.isDisabled() && ! isMonoOrStereo (set))
            return false;
    }
    return true;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new OrvanePlayerProcessor();
}
