#pragma once

#include "platform/EmbeddedWindow.h"
#include "ui/OrvanePanel.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** The plug-in's editor: one front panel, scaled as a whole to the editor's width. */
class OrvanePlayerEditor : public juce::AudioProcessorEditor, private juce::ComponentListener
{
public:
    explicit OrvanePlayerEditor (OrvanePlayerProcessor& processor);
    ~OrvanePlayerEditor() override;

    void resized() override;
    void parentHierarchyChanged() override;

    // First in, last out: it covers the panel's whole life in the host's window.
    orvane::platform::NativeErrorGuard nativeErrorGuard;
    OrvanePlayerProcessor& playerProcessor; // the base's processor, with its own type
    OrvanePanel panel;

private:
    /** Asks the host for the size the musician chose, when the editor opened smaller. */
    void takeChosenSize();

    /** Makes the host's window for the editor follow a size the editor asked the host for. */
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;

    // Ardour keeps the size an editor's window opens at as its smallest: there an editor opened
    // larger than the design size opens at the design size and grows to the chosen one once shown.
    float chosenScale = 1.0f;
    bool chosenSizePending = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvanePlayerEditor)
};
