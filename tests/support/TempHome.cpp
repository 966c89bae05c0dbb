#include "support/TempHome.h"

#include <cerrno>
#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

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
    // Test processes run in parallel: mkdir claims a name atomically, so no two
    // share (and later delete) one folder. The name holds only the prefix and
    // zero-padded numbers: sample fixtures below it are classified by their
    // folder names too, and random letters could spell a category word.
    const auto base = juce::File::getSpecialLocation (juce::File::tempDirectory);
    const auto pid = juce::String ((int) ::getpid()).paddedLeft ('0', 8);
    for (int attempt = 0; attempt < 10000; ++attempt)
    {
        const auto folder = base.getChildFile (prefix + pid + "-" + juce::String (attempt).paddedLeft ('0', 4));
        if (::mkdir (folder.getFullPathName().toRawUTF8(), 0700) == 0)
            return folder;
        if (errno != EEXIST)
            break;
    }
    return {};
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
