#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

/** Which of a program change and the "patch" parameter plays. A program change (MIDI or the host's
    program) plays at once and waits until the message thread hands it to the parameter; a later
    change of the parameter, an explicit choice of another patch, a new memory or a restored state
    drops a program still waiting. */
class ProgramHandBack final : private juce::AudioProcessorValueTreeState::Listener
{
public:
    explicit ProgramHandBack (juce::AudioProcessorValueTreeState& parameters);
    ~ProgramHandBack() override;

    /** A program change that plays from now on. Any thread, the audio thread included: never waits. */
    void choose (int patch) noexcept;
    /** The waiting program, or -1. Any thread. */
    int pending() const noexcept;
    /** The patch that plays while the parameter holds parameterPatch (both 0-based). Any thread. */
    int current (int parameterPatch) const noexcept;
    /** As current, for the audio thread: a program the parameter now shows stops waiting. */
    int takeForBlock (int parameterPatch) noexcept;

    /** Someone chose this patch: a program for another patch stops waiting. */
    void patchChosen (int patch) noexcept;
    /** A new memory: no program waits. */
    void drop() noexcept;

    /** Message thread: hands the waiting program to the parameter through show, which tells the host
        and so is called with no lock of ours held. A program chosen meanwhile waits on and plays; a
        restore that lands meanwhile wins, its patch shown again after. */
    void handBack (const std::function<void (int patch)>& show);
    /** Runs a restore, which drops the waiting program as it sets the parameters. apply returns the
        patch it restored, or -1 when it left the patch as it was. */
    void restore (const std::function<int()>& apply);

private:
    void parameterChanged (const juce::String&, float) override;

    juce::AudioProcessorValueTreeState& parameters;
    std::atomic<int> program { -1 };
    // The thread a hand-back shows its program on: the parameter's change on that thread is its own.
    std::atomic<juce::Thread::ThreadID> showingOn { nullptr };
    // Without an editor on Linux, the framework's message thread runs the hand-back while the host
    // restores a state on its own thread.
    juce::CriticalSection handBackLock;
    int restores = 0;       // restores that set the patch; under handBackLock
    int restoredPatch = -1; // the last of them; under handBackLock
};
