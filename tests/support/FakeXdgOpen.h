#pragma once

// A fake `xdg-open` for tests of what the editor opens on the desktop: while it
// lives it is first on PATH and records every call instead of opening anything.
// Also a scoped environment variable, for a test that needs HOME or PATH set
// to something of its own for a while.
//
// Threads: the test's main thread.

#include <juce_core/juce_core.h>

namespace lumbrant::test
{
/** Sets an environment variable for its lifetime, then restores the old value. */
class ScopedEnvironmentVariable
{
public:
    ScopedEnvironmentVariable (const juce::String& name, const juce::String& value);
    ~ScopedEnvironmentVariable();

private:
    juce::String name, previous;
    bool hadValue = false;
    JUCE_DECLARE_NON_COPYABLE (ScopedEnvironmentVariable)
};

class FakeXdgOpen
{
public:
    FakeXdgOpen();
    ~FakeXdgOpen();

    /** The folder holding the fake program and its record. */
    const juce::File& folder() const noexcept { return dir; }

    /** Every call so far, each as its list of arguments. */
    juce::Array<juce::StringArray> calls() const;

    /** Waits until every started xdg-open has exited and been reaped, or the
        time is up; true when none is left. */
    static bool waitForExits (int timeoutMs = 5000);

private:
    juce::File dir;
    std::unique_ptr<ScopedEnvironmentVariable> path;
    JUCE_DECLARE_NON_COPYABLE (FakeXdgOpen)
};
} // namespace lumbrant::test
