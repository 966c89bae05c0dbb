#pragma once

// Every test process runs with HOME pointing at a fresh temporary folder, so the
// data folder ($HOME/.config/Quorvel) never touches the real user's files.
// TestMain sets it before any test runs; tests that need a clean data folder of
// their own use ScopedTempHome.

#include <juce_core/juce_core.h>

namespace lumbrant::test
{
/** The temporary folder HOME was set to for this test process. */
juce::File processHome();

/** The data folder under the current HOME: $HOME/.config/Quorvel. */
juce::File dataFolder();

/** Points HOME at a new empty temporary folder for its lifetime, then restores
    the previous HOME and deletes the folder. */
class ScopedTempHome
{
public:
    ScopedTempHome();
    ~ScopedTempHome();
    const juce::File& folder() const noexcept { return home; }

private:
    juce::String previous;
    juce::File home;
    JUCE_DECLARE_NON_COPYABLE (ScopedTempHome)
};

/** A fresh empty folder under the process's temporary HOME. */
juce::File freshFolder (const juce::String& prefix);
} // namespace lumbrant::test
