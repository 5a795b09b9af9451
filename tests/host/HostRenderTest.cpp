/*
 * Restores a sine disk into the hosted plug-in through its saved state, plays a fixed phrase and
 * checks the rendered samples. stateWithSineDisk builds the state and renderPhrase plays it the
 * same way each time, so two instances can be compared sample by sample. The state must be set
 * before the phrase is rendered, since it brings the only sound source.
 */
#include "host/PluginHost.h"
#include "support/MemoryImageBuilder.h"

#include <gtest/gtest.h>

using orvane::test::MemoryImageBuilder;

namespace
{
/** A host state holding the plug-in's own blob with a one-patch sine disk. */
juce::MemoryBlock stateWithSineDisk()
{
    MemoryImageBuilder b;
    b.tone (0).blocks (0, 0, 2).sine (50.0, 0.8f);
    b.patch (0).name ("SINE").mapA (0);
    const auto image = b.build();

    juce::MemoryOutputStream compressed;
    {
        // The inner scope matters: the compressor writes its remaining data when it is destroyed,
        // so reading the stream before that would give a truncated image.
        juce::GZIPCompressorOutputStream zlib (compressed, 9);
        zlib.write (image.data(), image.size());
    }
    juce::XmlElement root ("OrvanePlayerState");
    auto* disk = root.createNewChildElement ("Disk");
    disk->setAttribute ("name", "SINE DISK");
    disk->setAttribute ("data", compressed.getMemoryBlock().toBase64Encoding());

    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (root, blob);
    // The XML blob is the plug-in's own state, and the host wraps it in its own format, so it
    // needs this step before setStateInformation.
    return host::hostStateFor (blob);
}

/** Renders a fixed phrase: a chord, a bend, a release; returns every sample of the main bus. */
std::vector<float> renderPhrase (juce::AudioPluginInstance& plugin)
{
    plugin.prepareToPlay (44100.0, host::blockSize);
    juce::AudioBuffer<float> buffer (plugin.getTotalNumOutputChannels(), host::blockSize);
    std::vector<float> out;
    for (int block = 0; block < 40; ++block)
    {
        juce::MidiBuffer midi;
        if (block == 0)
        {
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 17);
            midi.addEvent (juce::MidiMessage::noteOn (1, 67, (juce::uint8) 80), 90);
        }
        // The wheel goes to 12000, which is 3808 steps above the centre, and never returns, so the
        // release sounds bent as well.
        if (block == 10)
            midi.addEvent (juce::MidiMessage::pitchWheel (1, 12000), 5);
        if (block == 20)
        {
            midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);
            midi.addEvent (juce::MidiMessage::noteOff (1, 60), 30);
        }
        buffer.clear();
        plugin.processBlock (buffer, midi);
        // Each block adds all its left samples, then all its right ones. The result is not
        // interleaved, which suits peaks, sums and comparisons of equal renders.
        for (int ch = 0; ch < 2; ++ch)
            out.insert (out.end(), buffer.getReadPointer (ch), buffer.getReadPointer (ch) + host::blockSize);
    }
    plugin.releaseResources();
    return out;
}

float peakOf (const std::vector<float>& samples)
{
    float peak = 0.0f;
    for (float s : samples)
        peak = std::max (peak, std::abs (s));
    return peak;
}

TEST (HostRender, PlaysAMemoryRestoredFromState)
{
    auto plugin = host::loadPlugin (44100.0, host::blockSize);
    ASSERT_NE (plugin, nullptr);
    const auto blob = stateWithSineDisk();
    plugin->setStateInformation (blob.getData(), (int) blob.getSize());

    const auto samples = renderPhrase (*plugin);
    EXPECT_GT (peakOf (samples), 0.05f);

    // The checksum lets a build on another platform compare what it rendered with this one.
    double sum = 0.0;
    // Adding absolute values keeps positive and negative samples from cancelling, and the double
    // total keeps small ones from being lost.
    for (float s : samples)
        sum += std::abs ((double) s);
    RecordProperty ("renderedAbsSum", juce::String (sum, 9).toStdString());
}

TEST (HostRender, RestoredStateRendersTheSameSamples)
{
    auto original = host::loadPlugin (44100.0, host::blockSize);
    ASSERT_NE (original, nullptr);
    const auto blob = stateWithSineDisk();
    original->setStateInformation (blob.getData(), (int) blob.getSize());
    // Volume spans 54 dB from -48, so 45/54 gives -3 dB. A value other than the default shows that
    // the state carries the parameter too.
    if (auto* volume = host::findParameter (*original, "Volume"))
        volume->setValueNotifyingHost (45.0f / 54.0f); // -3 dB
    const auto before = renderPhrase (*original);

    juce::MemoryBlock saved;
    original->getStateInformation (saved);
    auto restored = host::loadPlugin (44100.0, host::blockSize);
    ASSERT_NE (restored, nullptr);
    restored->setStateInformation (saved.getData(), (int) saved.getSize());
    const auto after = renderPhrase (*restored);

    ASSERT_EQ (before.size(), after.size());
    // Two silent renders would also be equal, so the phrase must be audible.
    EXPECT_GT (peakOf (before), 0.05f);
    EXPECT_TRUE (before == after) << "sample-identical with the character stage off";

    juce::MemoryBlock resaved;
    restored->getStateInformation (resaved);
    // Saving the restored instance must give the same bytes, so a save and restore loses or
    // changes nothing in the state.
    EXPECT_EQ (resaved, saved);
}
} // namespace
