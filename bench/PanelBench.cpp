#include "ui/OrvanePlayerEditor.h"
#include "update/UpdateChecker.h"

#include <benchmark/benchmark.h>

namespace
{
/** A processor with its editor open at a scale, as a host holds them. */
struct OpenEditor
{
    explicit OpenEditor (float scale)
    {
        orvane::UpdateChecker::setManifestUrl ({});
        processor.editorScale = scale;
        editor = std::make_unique<OrvanePlayerEditor> (processor);
    }

    void refreshScreens()
    {
        auto& panel = editor->panel;
        for (ui::LcdScreen* screen : { (ui::LcdScreen*) &panel.mainLcd, (ui::LcdScreen*) &panel.patchLcd,
                                       (ui::LcdScreen*) &panel.middleLcd, (ui::LcdScreen*) &panel.waveLcd })
            screen->refresh();
    }

    OrvanePlayerProcessor processor;
    std::unique_ptr<OrvanePlayerEditor> editor;
};

void editorConstruction (benchmark::State& state)
{
    orvane::UpdateChecker::setManifestUrl ({});
    OrvanePlayerProcessor processor;

    for (auto _ : state)
        benchmark::DoNotOptimize (OrvanePlayerEditor (processor).getWidth());
}
BENCHMARK (editorConstruction)->Unit (benchmark::kMillisecond);

/** The whole editor painted at 1x or 2x, after every LCD was refreshed or from the caches. */
void editorPaint (benchmark::State& state)
{
    const auto scale = static_cast<float> (state.range (0));
    const bool refreshEachTime = state.range (1) != 0;
    OpenEditor open (scale);
    auto& editor = *open.editor;
    juce::Image target (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    {
        juce::Graphics g (target);
        editor.paintEntireComponent (g, false); // fills the caches the cached case reuses
    }

    for (auto _ : state)
    {
        if (refreshEachTime)
            open.refreshScreens();

        juce::Graphics g (target);
        editor.paintEntireComponent (g, false);
    }
}
BENCHMARK (editorPaint)->ArgsProduct ({ { 1, 2 }, { 1, 0 } })->ArgNames ({ "scale", "refresh" })->Unit (benchmark::kMillisecond);

void timerTickWithNothingChanged (benchmark::State& state)
{
    OpenEditor open (1.0f);
    auto& panel = open.editor->panel;
    panel.timerCallback();

    for (auto _ : state)
        panel.timerCallback();
}
BENCHMARK (timerTickWithNothingChanged)->Unit (benchmark::kMicrosecond);
} // namespace
