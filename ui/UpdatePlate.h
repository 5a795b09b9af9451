#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ui
{
/** A version as the plate and the About card show it: a manifest's version may be any run of
    digits and dots, so one longer than 12 characters is cut to 11 and ended with "…". */
juce::String shownVersion (const juce::String& version);

/** The small plate that announces a newer version; a click (not a drag) calls onClick. The
    owner sets the version text and the callback, shows the plate and repaints it. */
class UpdatePlate : public juce::Component
{
public:
    UpdatePlate();
    ~UpdatePlate() override;

    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

    std::function<void()> onClick;
    juce::String versionText;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdatePlate)
};
} // namespace ui
