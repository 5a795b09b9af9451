// Restores arbitrary saved states into a processor that has a memory loaded. A
// damaged project may be refused, but it must never crash, lose the loaded memory,
// leave a value outside its range, or make the processor play anything but finite samples.
// Seeds are valid saved states, so mutations reach the XML, the parts and the memory data.

#include "fuzz/FuzzTarget.h"
#include "fuzz/FuzzImages.h"
#include "memory/DiskLayout.h"
#include "plugin/OrvanePlayerProcessor.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace
{
constexpr double sampleRate = 44100.0;
constexpr int blockLength = 64;

struct Instance
{
    Instance()
    {
        processor.setRateAndBufferSizeDetails (sampleRate, blockLength);
        processor.prepareToPlay (sampleRate, blockLength);
        buffer.setSize (processor.getTotalNumOutputChannels(), blockLength);
    }

    OrvanePlayerProcessor processor;
    juce::AudioBuffer<float> buffer;
};

bool isFinite (float value)
{
    return std::isfinite (value);
}

void checkRanges (const OrvanePlayerProcessor& processor)
{
    FUZZ_CHECK (processor.getMemory() != nullptr);
    FUZZ_CHECK (processor.getMemory()->image.size() == (size_t) orvane::memory::layout::imageSize);
    FUZZ_CHECK (processor.getSelectedPart() >= 0 && processor.getSelectedPart() < OrvanePlayerProcessor::numParts);
    FUZZ_CHECK (isFinite (processor.getEditorScale()));

    for (int k = 0; k < OrvanePlayerProcessor::numParts; ++k)
    {
        const auto part = processor.getPart (k);
        FUZZ_CHECK (part.channel >= -1 && part.channel <= 15);
        FUZZ_CHECK (part.patch >= 0 && part.patch <= 15);
        FUZZ_CHECK (part.level >= 0.0f && part.level <= 1.0f);
    }

    for (auto* parameter : processor.getParameters())
    {
        const float value = parameter->getValue();
        FUZZ_CHECK (value >= 0.0f && value <= 1.0f);
    }
}

/** Every key-down on every channel, then the release: all channels stay finite. */
void checkPlayback (Instance& instance)
{
    juce::MidiBuffer on, off;
    for (int channel = 1; channel <= 16; ++channel)
    {
        on.addEvent (juce::MidiMessage::noteOn (channel, 60, (juce::uint8) 100), 0);
        off.addEvent (juce::MidiMessage::noteOff (channel, 60), 0);
    }

    for (auto* midi : { &on, &off })
    {
        instance.processor.processBlock (instance.buffer, *midi);
        for (int c = 0; c < instance.buffer.getNumChannels(); ++c)
            for (int i = 0; i < blockLength; ++i)
                FUZZ_CHECK (isFinite (instance.buffer.getSample (c, i)));
    }
}

std::vector<float> parameterValues (juce::AudioProcessor& processor)
{
    std::vector<float> values;
    for (auto* parameter : processor.getParameters())
        values.push_back (parameter->getValue());
    return values;
}

/** What was restored survives a save and a restore into a fresh instance unchanged. */
void checkRoundTrip (OrvanePlayerProcessor& processor)
{
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);

    Instance copy;
    auto& restored = copy.processor;
    restored.setStateInformation (saved.getData(), (int) saved.getSize());

    FUZZ_CHECK (restored.getMemory() != nullptr && restored.getMemory()->image == processor.getMemory()->image);
    FUZZ_CHECK (restored.getMemoryName() == processor.getMemoryName()
                && restored.getMemoryPath() == processor.getMemoryPath());
    FUZZ_CHECK (restored.isModified() == processor.isModified());
    FUZZ_CHECK (restored.getLibraryFolder() == processor.getLibraryFolder()
                && restored.getEditorScale() == processor.getEditorScale());
    FUZZ_CHECK (restored.getSelectedPart() == processor.getSelectedPart());
    for (int k = 0; k < OrvanePlayerProcessor::numParts; ++k)
    {
        const auto a = processor.getPart (k), b = restored.getPart (k);
        FUZZ_CHECK (a.channel == b.channel && a.patch == b.patch && a.level == b.level);
    }
    FUZZ_CHECK (parameterValues (restored) == parameterValues (processor));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // Kept for the whole run: shutting JUCE down among the exit-time destructors frees its lists twice.
    static const auto* juceRuntime = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (juceRuntime);
    static const auto loaded = orvane::fuzz::playableImage();

    Instance instance;
    auto& processor = instance.processor;
    FUZZ_CHECK (processor.installImage (loaded, "LOADED", "/disks/loaded.w30"));

    processor.setStateInformation (data, (int) std::min<size_t> (size, (size_t) std::numeric_limits<int>::max()));
    checkRanges (processor);
    checkPlayback (instance);
    checkRoundTrip (processor);
    return 0;
}
