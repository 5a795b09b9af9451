#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace Steinberg::Vst
{
class IComponent;
} // namespace Steinberg::Vst

namespace host
{
/** The block size the tests play the plug-in at. */
constexpr int blockSize = 256;

/** Loads the built bundle as a host would: scan the file, then instantiate. */
std::unique_ptr<juce::AudioPluginInstance> loadPlugin (double sampleRate = 44100.0, int samplesPerBlock = 512);

juce::PluginDescription describePlugin();

/** A plug-in's own state blob in the form the VST3 host side stores and restores. */
juce::MemoryBlock hostStateFor (const juce::MemoryBlock& pluginState);

/** Runs the message loop for a while: the host's and the plug-in's timers and asynchronous messages. */
void runMessages (int milliseconds = 100);

/** The plug-in's VST3 component, as the host holds it. */
Steinberg::Vst::IComponent* componentOf (juce::AudioPluginInstance&);

/** The hosted parameter with this display name, or null. */
juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance&, const juce::String& name);
} // namespace host
