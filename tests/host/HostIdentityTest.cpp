/*
 * Loads the built plug-in through the host helpers and checks what a host sees before any memory
 * is loaded: its description, buses, parameters, programs and silent output. Each test that needs
 * an instance loads its own, so nothing carries over between them, and stops at once if loading
 * fails, because the later checks dereference the pointer.
 */
#include "host/PluginHost.h"

#include <gtest/gtest.h>

TEST (HostIdentity, DescribesTheInstrument)
{
    const auto description = host::describePlugin();
    EXPECT_EQ (description.name, "Orvane Player");
    EXPECT_EQ (description.manufacturerName, "Orvane Player");
    EXPECT_EQ (description.version, "0.3.0");
    EXPECT_TRUE (description.isInstrument);
    EXPECT_TRUE (description.category.contains ("Instrument"));
    EXPECT_TRUE (description.category.contains ("Sampler"));
    EXPECT_EQ (description.numInputChannels, 0);
}

TEST (HostIdentity, HasMixAndEightOptionalStereoOutputs)
{
    auto plugin = host::loadPlugin();
    ASSERT_NE (plugin, nullptr);
    EXPECT_EQ (plugin->getBusCount (true), 0);
    ASSERT_EQ (plugin->getBusCount (false), 9);

    // Only the mix is enabled at first. The eight others are stereo by default but stay off until
    // a host turns them on.
    for (int i = 0; i < 9; ++i)
    {
        auto* bus = plugin->getBus (false, i);
        ASSERT_NE (bus, nullptr);
        EXPECT_EQ (bus->getName(), i == 0 ? juce::String ("Mix") : "Out " + juce::String (i));
        EXPECT_EQ (bus->getDefaultLayout(), juce::AudioChannelSet::stereo()) << i;
        EXPECT_EQ (bus->isEnabled(), i == 0) << i;
    }
    EXPECT_TRUE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
    EXPECT_DOUBLE_EQ (plugin->getTailLengthSeconds(), 2.0);
}

// One parameter as the host should see it, with the texts taken at the normalised values 0 and 1.
struct ParameterCase
{
    const char* name;
    float defaultValue; // normalised
    const char* textAtMin;
    const char* textAtMax;
    const char* label;
    int numSteps; // 0: continuous to the host, its range is checked through the texts
};

TEST (HostIdentity, PublishesTheTenParameters)
{
    auto plugin = host::loadPlugin();
    ASSERT_NE (plugin, nullptr);

    // A default is its distance from the minimum divided by the span. Volume runs from -48 to 6
    // dB, so 48/54 is 0 dB; Polyphony runs from 1 to 32, so 15/31 is 16 voices.
    const ParameterCase cases[] = {
        { "Patch", 0.0f, "1", "16", "", 0 },
        { "Volume", 48.0f / 54.0f, "-48.0", "6.0", "dB", 0 },
        { "Master Tune", 0.5f, "-100.0", "100.0", "cents", 0 },
        { "TVF Filter", 1.0f, "Off", "On", "", 2 },
        { "Interpolation", 0.0f, "Clean", "Vintage", "", 2 },
        { "Polyphony", 15.0f / 31.0f, "1", "32", "", 0 },
        { "Play Mode", 0.0f, "Single", "Multi", "", 2 },
        { "Output Routing", 0.0f, "Mix", "Per Part", "", 3 },
        { "Voice Mode", 0.0f, "VAL", "V22", "", 24 },
        { "Analogue Character", 0.0f, "0", "100", "%", 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto* parameter = host::findParameter (*plugin, c.name);
        ASSERT_NE (parameter, nullptr);
        EXPECT_NEAR (parameter->getDefaultValue(), c.defaultValue, 1.0e-4f);
        EXPECT_EQ (parameter->getText (0.0f, 100), c.textAtMin);
        EXPECT_EQ (parameter->getText (1.0f, 100), c.textAtMax);
        EXPECT_EQ (parameter->getLabel(), c.label);
        if (c.numSteps > 0)
            EXPECT_EQ (parameter->getNumSteps(), c.numSteps);
    }

    auto* routing = host::findParameter (*plugin, "Output Routing");
    ASSERT_NE (routing, nullptr);
    // Three choices sit at 0, 0.5 and 1, so the halfway value reaches the middle one, which the
    // table's end texts leave unchecked.
    EXPECT_EQ (routing->getText (0.5f, 100), "Disk Assign");

    auto* voiceMode = host::findParameter (*plugin, "Voice Mode");
    ASSERT_NE (voiceMode, nullptr);
    // With 24 choices, the one at index n sits at n/23.
    EXPECT_EQ (voiceMode->getText (1.0f / 23.0f, 100), "VAF");
    EXPECT_EQ (voiceMode->getText (2.0f / 23.0f, 100), "V1");
}

TEST (HostIdentity, HasSixteenNumberedPrograms)
{
    auto plugin = host::loadPlugin();
    ASSERT_NE (plugin, nullptr);
    ASSERT_EQ (plugin->getNumPrograms(), 16);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (plugin->getProgramName (i), "P" + juce::String (i + 1));
}

TEST (HostIdentity, IsSilentWithoutAMemory)
{
    auto plugin = host::loadPlugin();
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (44100.0, 512);

    juce::AudioBuffer<float> buffer (plugin->getTotalNumOutputChannels(), 512);
    buffer.clear();
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    // The note goes out in the first block only, and the later blocks show that nothing starts
    // late. The buffer is cleared just once, so any sound written in one block would fail its
    // check right away.
    for (int block = 0; block < 4; ++block)
    {
        plugin->processBlock (buffer, midi);
        EXPECT_EQ (buffer.getMagnitude (0, 512), 0.0f);
        midi.clear();
    }
    plugin->releaseResources();
}
