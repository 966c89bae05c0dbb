#include "support/TempHome.h"

#include <cstdlib>
#include <vector>

namespace lumbrant::test
{
namespace
{
juce::File& homeSlot()
{
    static juce::File home;
    return home;
}

juce::File makeTempFolder (const juce::String& prefix)
{
    // mkdtemp creates the folder atomically: test processes run in parallel and
    // must never share (and later delete) each other's folder.
    const auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                             .getChildFile (prefix + "XXXXXX")
                             .getFullPathName();
    std::vector<char> path (pattern.toRawUTF8(), pattern.toRawUTF8() + pattern.getNumBytesAsUTF8() + 1);
    if (::mkdtemp (path.data()) == nullptr)
        return {};
    return juce::File (juce::String::fromUTF8 (path.data()));
}
} // namespace

void setProcessHome()
{
    auto& home = homeSlot();
    home = makeTempFolder ("lumbrant-test-home-");
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
}

void removeProcessHome()
{
    homeSlot().deleteRecursively();
}

juce::File processHome() { return homeSlot(); }

juce::File dataFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Quorvel");
}

ScopedTempHome::ScopedTempHome()
{
    if (const char* h = std::getenv ("HOME"))
        previous = h;
    home = makeTempFolder ("lumbrant-home-");
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
}

ScopedTempHome::~ScopedTempHome()
{
    ::setenv ("HOME", previous.toRawUTF8(), 1);
    home.deleteRecursively();
}

juce::File freshFolder (const juce::String& prefix)
{
    auto base = processHome().exists() ? processHome() : juce::File::getSpecialLocation (juce::File::tempDirectory);
    auto folder = base.getNonexistentChildFile (prefix, "", false);
    folder.createDirectory();
    return folder;
}
} // namespace lumbrant::test
