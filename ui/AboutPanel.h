#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace ui
{
/** The About card over the whole panel. Starts hidden; show opens it. */
class AboutPanel : public juce::Component
{
public:
    explicit AboutPanel (juce::AudioProcessor::WrapperType wrapperType);

    void show();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutPanel)
};
} // namespace ui
