#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ui
{
/** A rotary knob: scale ticks round a rotary slider, its value text above and
    its label below. The owner attaches the host parameter to slider. */
class HardwareKnob : public juce::Component,
                     private juce::Slider::Listener
{
public:
    /** Draws the slider as a machined knob from a picture cached per size. */
    class Look : public juce::LookAndFeel_V4
    {
    public:
        Look() = default;

        void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosition,
                               float startAngle, float endAngle, juce::Slider&) override;

        /** The cached knob picture (three times the design size); invalid until first drawn. */
        const juce::Image& getPicture() const noexcept { return picture; }

    private:
        juce::Image picture;
        int pictureSize = 0; // design pixels

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Look)
    };

    explicit HardwareKnob (const juce::String& label);
    ~HardwareKnob() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    const Look& getLook() const noexcept { return look; }

private:
    Look look; // declared before slider: the slider is destroyed first

public:
    juce::Slider slider;

private:
    void sliderValueChanged (juce::Slider*) override;

    const juce::String label;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HardwareKnob)
};
} // namespace ui
