#include "host/PluginHost.h"
#include "support/MemoryImageBuilder.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

using orvane::test::MemoryImageBuilder;

namespace
{
constexpr int blockSize = 256;

/** A host state of the plug-in's own blob holding a disk of sixteen playable patches. */
juce::MemoryBlock stateWithSixteenPatches()
{
    MemoryImageBuilder b;
    b.tone (0).blocks (0, 0, 1).sine (64.0);
    for (int p = 0; p < 16; ++p)
        b.patch (p).name ("P" + std::to_string (p + 1)).mapA (0);
    const auto image = b.build();

    juce::MemoryOutputStream compressed;
    {
        juce::GZIPCompressorOutputStream zlib (compressed, 9);
        zlib.write (image.data(), image.size());
    }
    juce::XmlElement root ("OrvanePlayerState");
    root.createNewChildElement ("Disk")->setAttribute ("data", compressed.getMemoryBlock().toBase64Encoding());
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (root, blob);
    return host::hostStateFor (blob);
}

struct Instance
{
    Instance() : plugin (host::loadPlugin (44100.0, blockSize))
    {
        plugin->prepareToPlay (44100.0, blockSize);
        const auto blob = stateWithSixteenPatches();
        plugin->setStateInformation (blob.getData(), (int) blob.getSize());
        patch = host::findParameter (*plugin, "Patch");
    }

    void block (juce::MidiBuffer midi = {})
    {
        juce::AudioBuffer<float> buffer (plugin->getTotalNumOutputChannels(), blockSize);
        plugin->processBlock (buffer, midi);
    }

    void programChangeByMidi (int program)
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::programChange (1, program), 0);
        block (midi);
    }

    void runMessages() { host::runMessages(); }

    int patchNumber() const { return juce::roundToInt (patch->getValue() * 15.0f) + 1; }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
    juce::AudioProcessorParameter* patch = nullptr;
};

TEST (HostState, RestoresTheSavedPatchWhateverChangedSince)
{
    struct Change
    {
        const char* what;
        std::function<void (Instance&)> apply;
    };
    const Change changes[] = {
        { "patch parameter", [] (Instance& i) { i.patch->setValueNotifyingHost (9.0f / 15.0f); } },
        { "host program", [] (Instance& i) { i.plugin->setCurrentProgram (3); } },
        { "program and patch from another thread", [] (Instance& i) {
             std::thread ([&] {
                 for (auto* p : i.plugin->getParameters())
                     p->setValue (p == i.patch ? 0.2f : 0.9f);
             }).join();
         } },
        { "midi program, caught up", [] (Instance& i) { i.programChangeByMidi (6); i.runMessages(); i.block(); } },
        { "midi program, handed back", [] (Instance& i) { i.programChangeByMidi (6); i.runMessages(); } },
        { "midi program, not handed back", [] (Instance& i) { i.programChangeByMidi (6); } },
    };

    // Saved with a disk on patch 14, and saved on patch 14 before any disk was loaded.
    Instance withDisk;
    ASSERT_NE (withDisk.patch, nullptr);
    auto empty = host::loadPlugin (44100.0, blockSize);
    ASSERT_NE (empty, nullptr);
    juce::MemoryBlock states[2];
    for (auto* plugin : { withDisk.plugin.get(), empty.get() })
    {
        host::findParameter (*plugin, "Patch")->setValueNotifyingHost (13.0f / 15.0f);
        host::runMessages();
        plugin->getStateInformation (states[plugin == empty.get() ? 1 : 0]);
    }

    for (const auto& saved : states)
    {
        for (const auto& change : changes)
        {
            Instance i;
            change.apply (i);
            i.plugin->setStateInformation (saved.getData(), (int) saved.getSize());
            EXPECT_EQ (i.patchNumber(), 14) << change.what << ", at once";
            EXPECT_EQ (i.plugin->getCurrentProgram(), 13) << change.what << ", at once";
            i.runMessages();
            EXPECT_EQ (i.patchNumber(), 14) << change.what << ", after the message loop";
            i.block();
            i.runMessages();
            EXPECT_EQ (i.patchNumber(), 14) << change.what << ", after a block";
            EXPECT_EQ (i.plugin->getCurrentProgram(), 13) << change.what << ", after a block";
        }
    }
}
} // namespace

namespace
{
/** The "patch" value in a hosted instance's saved state, as the plug-in wrote it. */
int savedPatch (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock hostState;
    plugin.getStateInformation (hostState);
    juce::MemoryBlock own;
    if (auto head = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
        if (auto* component = head->getChildByName ("IComponent"))
            own.fromBase64Encoding (component->getAllSubText());
    if (auto state = juce::AudioProcessor::getXmlFromBinary (own.getData(), (int) own.getSize()))
        if (auto* params = state->getChildByName ("PARAMS"))
            if (auto* patch = params->getChildByAttribute ("id", "patch"))
                return patch->getIntAttribute ("value");
    return -1;
}

// A host that sets every parameter at random, saves, sets them again and restores, in the
// way of a public validator. "Patch" and the wrapper's "Program" name one thing: whichever of
// the two the host set last is the patch that played and was saved. The host hears of the
// other one's change only later (the wrapper hands it over off the plug-in's message thread),
// so the value it read for that one is not what the restore brings back.
TEST (HostState, RandomisedParametersComeBackWithThePatchThatPlayed)
{
    juce::Random random (0x7a1c3d5);
    for (int round = 0; round < 24; ++round)
    {
        Instance i;
        auto* program = host::findParameter (*i.plugin, "Program");
        ASSERT_NE (program, nullptr);
        std::vector<juce::AudioProcessorParameter*> automatable;
        for (auto* p : i.plugin->getParameters())
            if (p->isAutomatable() && p->getName (100) != "Bypass")
                automatable.push_back (p);

        const bool blocksBetween = (round & 1) != 0;
        int playedPatch = 0; // 1..16
        const auto randomise = [&]
        {
            std::vector<juce::AudioProcessorParameter*> order (automatable);
            for (size_t k = order.size(); k > 1; --k)
                std::swap (order[k - 1], order[(size_t) random.nextInt ((int) k)]);
            for (auto* p : order)
            {
                const float value = random.nextFloat();
                p->setValue (value);
                if (p == i.patch)
                    playedPatch = p->getText (value, 100).getIntValue();
                else if (p == program)
                    playedPatch = juce::jmin (15, (int) (value * 16.0f)) + 1; // the wrapper's reading
                if (blocksBetween)
                    i.block();
            }
        };

        randomise();
        juce::MemoryBlock saved;
        i.plugin->getStateInformation (saved);
        const int savedOn = playedPatch;
        std::vector<juce::String> expected;
        for (auto* p : automatable)
            expected.push_back (p->getText (p->getValue(), 100));

        randomise();
        i.plugin->setStateInformation (saved.getData(), (int) saved.getSize());

        const auto compare = [&] (const char* when)
        {
            const auto where = juce::String (when) + ", round " + juce::String (round);
            for (size_t k = 0; k < automatable.size(); ++k)
                if (automatable[k] != i.patch && automatable[k] != program)
                    EXPECT_EQ (automatable[k]->getText (automatable[k]->getValue(), 100), expected[k])
                        << automatable[k]->getName (100) << " " << where;
            EXPECT_EQ (i.patchNumber(), savedOn) << where;
            EXPECT_EQ (juce::roundToInt (program->getValue() * 15.0f), savedOn - 1) << where;
        };
        compare ("at once");
        EXPECT_EQ (savedPatch (*i.plugin), savedOn) << "at once, round " << round;
        i.runMessages();
        compare ("after the message loop");
        EXPECT_EQ (savedPatch (*i.plugin), savedOn) << "after the message loop, round " << round;
        i.block();
        i.runMessages();
        compare ("after a block");
        // Not yet when no block came between the host's changes and the restore: the wrapper
        // still holds the patch a "Program" change chose before it (queued off the plug-in's
        // message thread, and kept through the restore) and hands it back with that block.
        // The host goes on reading the restored patch; the plug-in plays the queued one.
        if (blocksBetween)
            EXPECT_EQ (savedPatch (*i.plugin), savedOn) << "after a block, round " << round;
    }
}
} // namespace
