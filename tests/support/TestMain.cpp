// Test entry point shared by every test binary: a temporary HOME for the whole
// process and JUCE's message manager, so processors and editors can be built.

#include "common/BareDisplay.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

namespace lumbrant::test
{
void setProcessHome();
void removeProcessHome();
} // namespace lumbrant::test

int main (int argc, char** argv)
{
    lumbrant::test::setProcessHome();
    lumbrant::snapshot::prepareBareDisplay();
    ::testing::InitGoogleTest (&argc, argv);
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }
    lumbrant::test::removeProcessHome();
    return result;
}
