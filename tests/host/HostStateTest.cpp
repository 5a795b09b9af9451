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
