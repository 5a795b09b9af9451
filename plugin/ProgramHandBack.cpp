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

void ProgramHandBack::handBack (const std::function<void (int)>& select)
{
    const juce::ScopedLock lock (handBackLock);
    int waiting = program.load();
    if (waiting >= 0)
    {
        select (waiting);
        // The parameter shows the program now. Left waiting, it would outlive a later change of the
        // parameter (host automation, a restored project) whenever no audio block came between.
        program.compare_exchange_strong (waiting, -1);
    }
}

void ProgramHandBack::restore (const std::function<void()>& apply)
{
    const juce::ScopedLock lock (handBackLock);
    apply();
}

void ProgramHandBack::parameterChanged (const juce::String&, float)
{
    // A change of "patch" made after a program change wins over the program.
    program = -1;
}
