/*
 * Drives the built VST3 bundle through JUCE's own host classes, so tests meet the plug-in as a
 * host does. Loading scans the bundle for a description and instantiates from that. A plug-in's
 * state blob goes into an XML envelope before the hosted instance can restore it, and the message
 * loop is pumped by hand so that posted work arrives.
 */
#include "host/PluginHost.h"

#include <pluginterfaces/vst/ivstcomponent.h>

namespace juce
{
// The framework's own loop step, the one its modal loops use; these are off in this tree.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace host
{
void runMessages (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    // Runs for the full time even when the queue is empty, since a timer may still post; the sleep
    // keeps an idle wait from spinning.
    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

juce::PluginDescription describePlugin()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, ORVANE_VST3_BUNDLE);
    // A scan that finds nothing gives a default description, which no instance can be made from.
    return found.isEmpty() ? juce::PluginDescription() : *found.getFirst();
}

std::unique_ptr<juce::AudioPluginInstance> loadPlugin (double sampleRate, int samplesPerBlock)
{
    juce::VST3PluginFormat format;
    juce::String error;
    // A failed load comes back as null and its error text is dropped, so callers check the
    // pointer.
    return format.createInstanceFromDescription (describePlugin(), sampleRate, samplesPerBlock, error);
}

juce::MemoryBlock hostStateFor (const juce::MemoryBlock& pluginState)
{
    juce::XmlElement state ("VST3PluginState");
    state.createNewChildElement ("IComponent")->addTextElement (pluginState.toBase64Encoding());
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (state, blob);
    return blob;
}

Steinberg::Vst::IComponent* componentOf (juce::AudioPluginInstance& plugin)
{
    struct Visitor final : juce::ExtensionsVisitor
    {
        // Without this callback the pointer stays null.
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        Steinberg::Vst::IComponent* component = nullptr;
    } visitor;
    plugin.getExtensions (visitor);
    return visitor.component;
}

juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* parameter : plugin.getParameters())
        if (parameter->getName (100) == name)
            return parameter;
    return nullptr;
}
} // namespace host
