// The plug-in window through the built VST3 module, as a host opens it: the
// host's editor window embeds the module's view and resizes it through the
// view's size constraint.

#include "common/EditorSnapshot.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
class Vst3Editor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        juce::OwnedArray<juce::PluginDescription> types;
        format.findAllTypesForFile (types, LUMBRANT_VST3_BUNDLE);
        ASSERT_EQ (types.size(), 1) << "bundle: " << LUMBRANT_VST3_BUNDLE;
        juce::String error;
        plugin = format.createInstanceFromDescription (*types.getFirst(), 44100.0, 512, error);
        ASSERT_NE (plugin, nullptr) << error;
    }

    void TearDown() override { plugin.reset(); }

    /** The host's window for the module's editor, on the desktop. */
    std::unique_ptr<juce::AudioProcessorEditor> openWindow()
    {
        std::unique_ptr<juce::AudioProcessorEditor> window (plugin->createEditorIfNeeded());
        if (window != nullptr)
            lumbrant::snapshot::showOnDesktop (*window);
        return window;
    }

    juce::VST3PluginFormat format;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
};
} // namespace

TEST_F (Vst3Editor, OpensAt1536By787AndResizesWithinItsLimits)
{
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (plugin->hasEditor());
    auto window = openWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getWidth(), 1536);
    EXPECT_EQ (window->getHeight(), 787);

    struct Case { int w, h, expectedW, expectedH; };
    const Case cases[] = { { 800, 400, 1000, 513 }, { 1752, 898, 1752, 898 }, { 6000, 3000, 5120, 2880 } };
    for (const auto& c : cases)
    {
        window->setSize (c.w, c.h);
        EXPECT_EQ (window->getWidth(), c.expectedW) << c.w << "x" << c.h;
        EXPECT_EQ (window->getHeight(), c.expectedH) << c.w << "x" << c.h;
    }
}

TEST_F (Vst3Editor, FiftyOpenAndCloseCyclesLeaveNothingBehind)
{
    ASSERT_NE (plugin, nullptr);
    const int windowsBefore = juce::Desktop::getInstance().getNumComponents();
    for (int cycle = 0; cycle < 50; ++cycle)
    {
        auto window = openWindow();
        ASSERT_NE (window, nullptr) << "cycle " << cycle;
        EXPECT_EQ (window->getWidth(), 1536) << "cycle " << cycle;
    }
    EXPECT_EQ (plugin->getActiveEditor(), nullptr);
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), windowsBefore);
    // Whatever the closed windows left running would now fire into freed
    // memory, which AddressSanitizer reports; the leak check runs at exit.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
}
