#pragma once

#include "ui/Keycap.h"
#include "ui/LcdScreen.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace orvane
{
class UpdateChecker;
}

namespace ui
{
/** The About card over the whole editor: logo, information screen, description, contact link,
    a link to a newer version when one is known, and CLOSE. Built hidden; show opens it, and a
    click outside the card, Escape or CLOSE hide it. Message thread only. */
class AboutPanel : public juce::Component
{
public:
    /** Product line, version, build time, plug-in format and the disk formats read. */
    class InfoLcd : public LcdScreen
    {
    public:
        explicit InfoLcd (const juce::String& formatName);
        void render (LcdCanvas& canvas) override;

    private:
        const juce::String format;
    };

    /** The card's text under the information screen. */
    static const char* const description;

    explicit AboutPanel (juce::AudioProcessor::WrapperType wrapperType);
    ~AboutPanel() override;

    /** Takes the update link from the checker, then opens and focuses the overlay. */
    void show();
    /** Hides the overlay, giving the keyboard focus back to what had it before show(). */
    void close();

    juce::Rectangle<int> cardBounds() const;

    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

private:
    /** A link that opens its target through the platform's shell-free launcher. The target is
        text, not the button's URL: copying a URL into the button passes a null pointer to
        memcpy in JUCE 7.0.5. */
    class Link : public juce::HyperlinkButton
    {
    public:
        juce::String target;

        void clicked() override;
        void clicked (const juce::ModifierKeys&) override { clicked(); } // both, so neither hides the other
    };

    InfoLcd info;
    Keycap closeKey { "CLOSE", false };
    juce::Component::SafePointer<juce::Component> focusBeforeShowing;
    std::shared_ptr<orvane::UpdateChecker> updateChecker;
    Link updateLink;
    Link contactLink;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutPanel)
};
} // namespace ui
