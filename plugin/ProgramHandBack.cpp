#include "plugin/ProgramHandBack.h"

#include "plugin/ParameterIds.h"

ProgramHandBack::ProgramHandBack (juce::AudioProcessorValueTreeState& tree) : parameters (tree)
{
    parameters.addParameterListener (orvane::parameterIds::patch, this);
}

ProgramHandBack::~ProgramHandBack()
{
    parameters.removeParameterListener (orvane::parameterIds::patch, this);
}

void ProgramHandBack::choose (int patch) noexcept
{
    program = patch;
}

int ProgramHandBack::pending() const noexcept
{
    return program.load();
}

int ProgramHandBack::current (int parameterPatch) const noexcept
{
    const int waiting = program.load();
    return waiting >= 0 ? waiting : parameterPatch;
}

int ProgramHandBack::takeForBlock (int parameterPatch) noexcept
{
    int waiting = program.load();
    if (waiting >= 0 && waiting == parameterPatch)
    {
        program.compare_exchange_strong (waiting, -1);
        waiting = -1;
    }
    return waiting >= 0 ? waiting : parameterPatch;
}

void ProgramHandBack::patchChosen (int patch) noexcept
{
    // A program change the parameter never caught up with must not outlive an explicit choice.
    int waiting = program.load();
    if (waiting >= 0 && waiting != patch)
        program.compare_exchange_strong (waiting, -1);
}

void ProgramHandBack::drop() noexcept
{
    program = -1;
}

void ProgramHandBack::handBack (const std::function<void (int)>& show)
{
    int waiting = -1, restoresSeen = 0;
    {
        const juce::ScopedLock lock (handBackLock);
        waiting = program.load();
        if (waiting < 0)
            return;
        restoresSeen = restores;
    }

    for (int patch = waiting;;)
    {
        showingOn = juce::Thread::getCurrentThreadId();
        show (patch);
        showingOn = nullptr;

        const juce::ScopedLock lock (handBackLock);
        if (restores == restoresSeen)
        {
            // The parameter shows the program now. Left waiting, it would outlive a later change of the
            // parameter (host automation, a restored project) whenever no audio block came between.
            // A program chosen meanwhile is another one, and waits on.
            if (waiting >= 0)
                program.compare_exchange_strong (waiting, -1);
            return;
        }

        // A restore landed while the host was told: ours may have reached the parameter after it.
        restoresSeen = restores;
        patch = restoredPatch;
        waiting = -1;
    }
}

void ProgramHandBack::restore (const std::function<int()>& apply)
{
    const juce::ScopedLock lock (handBackLock);
    if (const int patch = apply(); patch >= 0)
    {
        restoredPatch = patch;
        ++restores;
    }
}

void ProgramHandBack::parameterChanged (const juce::String&, float)
{
    // A change of "patch" made after a program change wins over the program; a hand-back's own change
    // leaves a program chosen meanwhile waiting.
    if (showingOn.load() != juce::Thread::getCurrentThreadId())
        program = -1;
}
