/*
 * Puts a recording shell script named xdg-open first on PATH and reads its record back as argument
 * lists. The PATH change is held by a scoped variable, so it ends with the fake. Both the script
 * and calls() depend on the same line format in calls.txt.
 */
#include "support/FakeXdgOpen.h"

#include "editor/DesktopOpen.h"
#include "support/ProcessorHarness.h"
#include "support/TempHome.h"

#include <cstdlib>

namespace lumbrant::test
{
ScopedEnvironmentVariable::ScopedEnvironmentVariable (const juce::String& nameIn, const juce::String& value)
    : name (nameIn)
{
    // A null here means the variable was unset, which hadValue keeps apart from set but empty. The
    // old text is copied before setenv replaces it.
    if (const char* old = std::getenv (name.toRawUTF8()))
    {
        previous = old;
        hadValue = true;
    }
    ::setenv (name.toRawUTF8(), value.toRawUTF8(), 1);
}

ScopedEnvironmentVariable::~ScopedEnvironmentVariable()
{
    if (hadValue)
        ::setenv (name.toRawUTF8(), previous.toRawUTF8(), 1);
    else
        ::unsetenv (name.toRawUTF8());
}

FakeXdgOpen::FakeXdgOpen() : dir (freshFolder ("fake-xdg-open"))
{
    // Each call appends its argument count, then one argument per line.
    const auto program = dir.getChildFile ("xdg-open");
    program.replaceWithText ("#!/bin/sh\n"
                             "record=\"$(dirname \"$0\")/calls.txt\"\n"
                             "{ printf '%s\\n' \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } >> \"$record\"\n",
                             false, false, "\n");
    program.setExecutePermission (true);
    // The old PATH stays behind the fake folder, so the script can still find dirname.
    path = std::make_unique<ScopedEnvironmentVariable> (
        "PATH", dir.getFullPathName() + ":" + juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/bin:/bin"));
}

FakeXdgOpen::~FakeXdgOpen()
{
    // Children still running may yet write to the record, so they get time to exit before the
    // folder goes.
    waitForExits();
    path.reset();
    dir.deleteRecursively();
}

juce::Array<juce::StringArray> FakeXdgOpen::calls() const
{
    juce::StringArray lines;
    lines.addLines (dir.getChildFile ("calls.txt").loadFileAsString());
    juce::Array<juce::StringArray> result;
    for (int i = 0; i < lines.size() && lines[i].isNotEmpty();)
    {
        const int count = lines[i++].getIntValue();
        juce::StringArray arguments;
        for (int a = 0; a < count && i < lines.size(); ++a)
            arguments.add (lines[i++]);
        result.add (arguments);
    }
    return result;
}

bool FakeXdgOpen::waitForExits (int timeoutMs)
{
    return waitFor ([] { return QuorvelDesktopOpen::pendingCount() == 0; }, timeoutMs);
}
} // namespace lumbrant::test
