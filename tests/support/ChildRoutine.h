#pragma once

#include <map>
#include <optional>

#include <juce_core/juce_core.h>

namespace orvane::test
{
/** Work a test runs in a second process, as a second host would: the test binary started
    again with "--child-routine <name> <argument>". The child shares its parent's HOME and
    runs only the routine, without the test framework or JUCE's message loop. */
class ChildRoutine
{
public:
    /** Returns the child's exit code: 0 for success. */
    using Routine = int (*) (const juce::String& argument);

    /** Registers the routine; made as a static object in a test file. */
    ChildRoutine (const char* name, Routine routine) { routines()[name] = routine; }

    /** For main, before anything else: the exit code of the routine the arguments name, or
        nothing when they name none. */
    static std::optional<int> runIfAsked (int argc, char** argv)
    {
        if (argc != 4 || juce::String (argv[1]) != "--child-routine")
            return std::nullopt;
        const auto routine = routines().find (argv[2]);
        return routine == routines().end() ? 2 : routine->second (juce::String::fromUTF8 (argv[3]));
    }

    /** Starts the routine in a second process; its output is kept for a failure's message. */
    static bool start (juce::ChildProcess& child, const juce::String& name, const juce::String& argument)
    {
        const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
        return child.start (juce::StringArray { self.getFullPathName(), "--child-routine", name, argument },
                            juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr);
    }

private:
    static std::map<juce::String, Routine>& routines()
    {
        static std::map<juce::String, Routine> all;
        return all;
    }
};
} // namespace orvane::test
