#include "host/PluginHost.h"
#include "support/MemoryImageBuilder.h"

#include <gtest/gtest.h>
#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <functional>
#include <thread>

using orvane::test::MemoryImageBuilder;

namespace
{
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
    Instance() : plugin (host::loadPlugin (44100.0, host::blockSize))
    {
        plugin->prepareToPlay (44100.0, host::blockSize);
        const auto blob = stateWithSixteenPatches();
        plugin->setStateInformation (blob.getData(), (int) blob.getSize());
        patch = host::findParameter (*plugin, "Patch");
    }

    void block (juce::MidiBuffer midi = {})
    {
        juce::AudioBuffer<float> buffer (plugin->getTotalNumOutputChannels(), host::blockSize);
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
        { "program and patch from another thread",
          [] (Instance& i)
          {
              std::thread (
                  [&]
                  {
                      for (auto* p : i.plugin->getParameters())
                          p->setValue (p == i.patch ? 0.2f : 0.9f);
                  })
                  .join();
          } },
        { "midi program, caught up",
          [] (Instance& i)
          {
              i.programChangeByMidi (6);
              i.runMessages();
              i.block();
          } },
        { "midi program, handed back",
          [] (Instance& i)
          {
              i.programChangeByMidi (6);
              i.runMessages();
          } },
        { "midi program, not handed back", [] (Instance& i) { i.programChangeByMidi (6); } },
    };

    // Saved with a disk on patch 14, and saved on patch 14 before any disk was loaded.
    Instance withDisk;
    ASSERT_NE (withDisk.patch, nullptr);
    auto empty = host::loadPlugin (44100.0, host::blockSize);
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
/** A parameter's value in a hosted instance's saved state, as the plug-in wrote it; -100 when absent. */
double savedValue (juce::AudioPluginInstance& plugin, const char* id)
{
    juce::MemoryBlock hostState;
    plugin.getStateInformation (hostState);
    juce::MemoryBlock own;
    if (auto head = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
        if (auto* component = head->getChildByName ("IComponent"))
            own.fromBase64Encoding (component->getAllSubText());
    if (auto state = juce::AudioProcessor::getXmlFromBinary (own.getData(), (int) own.getSize()))
        if (auto* params = state->getChildByName ("PARAMS"))
            if (auto* param = params->getChildByAttribute ("id", id))
                return param->getDoubleAttribute ("value");
    return -100.0;
}

int savedPatch (juce::AudioPluginInstance& plugin)
{
    return (int) savedValue (plugin, "patch");
}

// A host that sets every parameter at random, saves, sets them again and restores, in the
// way of a public validator. Whichever of "Patch" and the wrapper's "Program" the host set last
// is the patch that played and was saved.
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
        EXPECT_EQ (savedPatch (*i.plugin), savedOn) << "after a block, round " << round;
    }
}
} // namespace

namespace
{
// A project saved on Patch 1 and Volume +6 dB after the host's program P2 had been chosen, reopened
// by hosts that set that program again and write back the parameter values they stored, in any
// order around the restore: the restored state is what plays, what the host reads and what is
// saved next. Only a program set after the restore is a new choice.
TEST (HostState, ARestoredStateWinsOverTheProgramTheHostSetsAgain)
{
    const auto setUp = [] (Instance& i)
    {
        auto* program = host::findParameter (*i.plugin, "Program");
        auto* volume = host::findParameter (*i.plugin, "Volume");
        EXPECT_TRUE (program != nullptr && volume != nullptr);
        return std::make_pair (program, volume);
    };

    juce::MemoryBlock saved;
    {
        Instance i;
        auto [program, volume] = setUp (i);
        i.patch->setValue (2.0f / 15.0f);
        program->setValue (1.0f / 15.0f);
        EXPECT_EQ (savedPatch (*i.plugin), 2) << "the program plays at once";
        i.block();
        i.runMessages();
        i.patch->setValue (0.0f);
        volume->setValue (1.0f);
        i.block();
        i.runMessages();
        i.plugin->getStateInformation (saved);
        ASSERT_EQ (savedPatch (*i.plugin), 1);
    }

    // P: the host sets program P2; S: it restores the project; A: it writes its stored Patch and
    // Volume; M: the message loops run.
    for (const char* order : { "PS", "PMS", "PSM", "PAS", "APS", "PSA", "SA", "SP", "SAP", "PSP" })
    {
        for (const bool blocks : { false, true })
        {
            Instance i;
            auto [program, volume] = setUp (i);
            const auto where = juce::String (order) + (blocks ? ", blocks between" : ", no block between");
            bool restored = false;
            for (const char* step = order; *step != 0; ++step)
            {
                switch (*step)
                {
                    case 'P':
                        program->setValue (1.0f / 15.0f);
                        break;
                    case 'S':
                        i.plugin->setStateInformation (saved.getData(), (int) saved.getSize());
                        restored = true;
                        break;
                    case 'A':
                        i.patch->setValue (0.0f);
                        volume->setValue (1.0f);
                        break;
                    case 'M':
                        i.runMessages();
                        break;
                }
                if (blocks)
                    i.block();
            }
            ASSERT_TRUE (restored);
            const bool programAfter = juce::String (order).fromLastOccurrenceOf ("S", false, false).contains ("P");
            const int expected = programAfter ? 2 : 1;

            i.runMessages();
            i.block();
            i.runMessages();
            i.block();
            EXPECT_EQ (savedPatch (*i.plugin), expected) << where;
            EXPECT_EQ (i.plugin->getCurrentProgram(), expected - 1) << where;
            EXPECT_DOUBLE_EQ (savedValue (*i.plugin, "volume"), 6.0) << where;
            EXPECT_FLOAT_EQ (volume->getValue(), 1.0f) << where;
            if (! programAfter)
                EXPECT_EQ (i.patchNumber(), 1) << where;
        }
    }
}
} // namespace

namespace
{
/** A host's stream over a state blob, as a host hands it to IComponent::setState. */
class StateStream final : public Steinberg::IBStream
{
public:
    explicit StateStream (const juce::MemoryBlock& blob) : data (blob) {}

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID, void** object) override
    {
        *object = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    Steinberg::tresult PLUGIN_API read (void* buffer, Steinberg::int32 numBytes,
                                        Steinberg::int32* numBytesRead) override
    {
        const auto count = (Steinberg::int32) juce::jmin ((Steinberg::int64) numBytes,
                                                          (Steinberg::int64) data.getSize() - position);
        if (count > 0)
            data.copyTo (buffer, (int) position, (size_t) count);
        position += juce::jmax (0, count);
        if (numBytesRead != nullptr)
            *numBytesRead = juce::jmax (0, count);
        return Steinberg::kResultTrue;
    }
    Steinberg::tresult PLUGIN_API write (void*, Steinberg::int32, Steinberg::int32*) override
    {
        return Steinberg::kResultFalse;
    }
    Steinberg::tresult PLUGIN_API seek (Steinberg::int64 pos, Steinberg::int32 mode, Steinberg::int64* result) override
    {
        const auto base = mode == kIBSeekCur ? position : mode == kIBSeekEnd ? (Steinberg::int64) data.getSize() : 0;
        position = juce::jlimit ((Steinberg::int64) 0, (Steinberg::int64) data.getSize(), base + pos);
        if (result != nullptr)
            *result = position;
        return Steinberg::kResultTrue;
    }
    Steinberg::tresult PLUGIN_API tell (Steinberg::int64* pos) override
    {
        *pos = position;
        return Steinberg::kResultTrue;
    }

private:
    const juce::MemoryBlock& data;
    Steinberg::int64 position = 0;
};

/** Everything of the plug-in's that reaches this host: restart requests (which make the host re-read
    every parameter from the edit controller) and parameter changes. */
struct HostSide final : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { changed.add (index); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override { ++restarts; }
    juce::Array<int> changed;
    int restarts = 0;
};

// A host that reopens a project sets the program it stored, then restores the component's state
// and only after that the edit controller's. A restart the plug-in asks for from the component's
// restore reaches the host from the plug-in's own message thread, possibly while the host is still
// restoring: the host then reads the controller's values from before the restore and writes them
// back over the restored ones.
TEST (HostState, RestoringTheComponentTellsTheHostNothing)
{
    juce::MemoryBlock saved;
    {
        Instance i;
        i.patch->setValue (2.0f / 15.0f);
        host::findParameter (*i.plugin, "Volume")->setValue (1.0f);
        i.block();
        i.runMessages();
        i.plugin->getStateInformation (saved);
    }
    juce::MemoryBlock componentState;
    if (auto head = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize()))
        if (auto* component = head->getChildByName ("IComponent"))
            componentState.fromBase64Encoding (component->getAllSubText());
    ASSERT_GT (componentState.getSize(), 0u);

    for (const bool programFirst : { true, false })
    {
        Instance i;
        auto* component = host::componentOf (*i.plugin);
        ASSERT_NE (component, nullptr);
        if (programFirst)
        {
            host::findParameter (*i.plugin, "Program")->setValue (1.0f / 15.0f);
            i.runMessages(); // the host hands the program to the controller
        }

        HostSide hostSide;
        i.plugin->addListener (&hostSide);
        StateStream stream (componentState);
        EXPECT_EQ (component->setState (&stream), Steinberg::kResultTrue);
        // The plug-in's framework runs its message thread apart from this host's, as it does in a
        // host whose GUI thread is not that thread: what the restore posted arrives in the meantime.
        host::runMessages (300);
        i.plugin->removeListener (&hostSide);
        EXPECT_EQ (hostSide.restarts, 0) << "program first " << programFirst;
        EXPECT_TRUE (hostSide.changed.isEmpty()) << "program first " << programFirst;

        // The host then restores the controller: the restored patch and volume are what it reads.
        i.plugin->setStateInformation (saved.getData(), (int) saved.getSize());
        i.runMessages();
        i.block();
        EXPECT_EQ (i.patchNumber(), 3) << "program first " << programFirst;
        EXPECT_EQ (i.plugin->getCurrentProgram(), 2) << "program first " << programFirst;
        EXPECT_FLOAT_EQ (host::findParameter (*i.plugin, "Volume")->getValue(), 1.0f);
    }
}
} // namespace
