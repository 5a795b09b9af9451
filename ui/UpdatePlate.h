#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ui
{
/** The notice of a newer version; a click calls onClick. */
class UpdatePlate : public juce::Component
{
public:
    UpdatePlate();
    ~UpdatePlate() override;

    void mouseUp (const juce::MouseEvent& event) override;

    std::function<void()> onClick;
    juce::String versionText;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdatePlate)
};
} // namespace ui
