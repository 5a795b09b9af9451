#include "LargeIndex.h"
#include "library/DiskIndex.h"
#include "plugin/ParameterIds.h"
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
        processor.setEditorScale (scale);
        editor = std::make_unique<OrvanePlayerEditor> (processor);
        // An editor opens at 1x until it has a window; the host then grants the scale's size.
        editor->setSize (juce::roundToInt (OrvanePanel::designWidth * scale),
                         juce::roundToInt (OrvanePanel::designHeight * scale));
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

/** With an empty home, then beside an index of 30,000 volumes. */
void editorConstruction (benchmark::State& state)
{
    const auto indexFile = juce::File ("~/OrvanePlayer/OrvanePlayer-index.json");
    indexFile.deleteFile();
    if (state.range (0) != 0)
        orvane::bench::writeLargeIndex();
    // Read once per process, on the index's thread: the opens timed here come after it.
    orvane::DiskIndex::releaseShared();
    for (const auto index = orvane::DiskIndex::getShared(); ! index->isLoaded();)
        juce::Thread::sleep (10);
    orvane::UpdateChecker::setManifestUrl ({});
    OrvanePlayerProcessor processor;

    for (auto _ : state)
        benchmark::DoNotOptimize (OrvanePlayerEditor (processor).getWidth());
}
BENCHMARK (editorConstruction)->Arg (0)->Arg (1)->ArgName ("largeIndex")->Unit (benchmark::kMillisecond);

/** Beside an index of 30,000 volumes whose read has just started, as when a host opens the
    editor at once: on one core (taskset -c 0) the read must leave it the core. */
void editorConstructionWhileTheIndexIsRead (benchmark::State& state)
{
    orvane::bench::writeLargeIndex();
    orvane::UpdateChecker::setManifestUrl ({});
    OrvanePlayerProcessor processor;
    int inFlight = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        orvane::DiskIndex::releaseShared();
        const auto index = orvane::DiskIndex::getShared(); // its thread starts the read
        state.ResumeTiming();

        benchmark::DoNotOptimize (OrvanePlayerEditor (processor).getWidth());

        state.PauseTiming();
        inFlight += index->isLoaded() ? 0 : 1;
        state.ResumeTiming();
    }
    state.counters["readInFlight"] = (double) inFlight / (double) state.iterations();
    orvane::DiskIndex::releaseShared();
}
BENCHMARK (editorConstructionWhileTheIndexIsRead)->Unit (benchmark::kMillisecond)->UseRealTime();

/** The whole editor painted at 1x (940 x 700 pixels) or 2x (1880 x 1400), after every LCD was
    refreshed or from the caches. */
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
    state.counters["width"] = editor.getWidth();
}
BENCHMARK (editorPaint)
    ->ArgsProduct ({ { 1, 2 }, { 1, 0 } })
    ->ArgNames ({ "scale", "refresh" })
    ->Unit (benchmark::kMillisecond);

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

/** One step of a level-bar drag in Multi mode at 2x: the new level, the sync its
    change message brings (all four LCDs refreshed), and painting what became dirty. */
void partLevelDragStep (benchmark::State& state)
{
    OpenEditor open (2.0f);
    auto& editor = *open.editor;
    auto& panel = editor.panel;
    open.processor.newMemory();
    open.processor.getParameterTree().getParameter (orvane::parameterIds::mode)->setValueNotifyingHost (1.0f);
    open.processor.dispatchPendingMessages();

    juce::Image target (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    juce::RectangleList<int> dirty;
    for (juce::Component* child :
         { (juce::Component*) &panel.mainLcd, (juce::Component*) &panel.patchLcd, (juce::Component*) &panel.middleLcd,
           (juce::Component*) &panel.waveLcd, (juce::Component*) &panel.zoneStrip })
        dirty.add (editor.getLocalArea (&panel, child->getBounds()));
    {
        juce::Graphics g (target);
        editor.paintEntireComponent (g, false);
    }

    int column = 119;
    for (auto _ : state)
    {
        column = column == 141 ? 119 : column + 1;
        panel.middleLcd.setPartLevelFromX (0, column);
        open.processor.dispatchPendingMessages();

        juce::Graphics g (target);
        g.reduceClipRegion (dirty);
        editor.paintEntireComponent (g, false);
    }
}
BENCHMARK (partLevelDragStep)->Unit (benchmark::kMillisecond);
