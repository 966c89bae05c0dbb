// The bundled fonts: every font resolves through the default look, which is the
// shared look while any editor holds it.

#include "editor/PluginEditor.h"
#include "editor/SharedLook.h"

#include <gtest/gtest.h>

namespace
{
/** The shared look when it is the default, else null (without holding it). */
QuorvelSharedLook* defaultSharedLook()
{
    return dynamic_cast<QuorvelSharedLook*> (&juce::LookAndFeel::getDefaultLookAndFeel());
}

void expectBundledFaces (const char* when)
{
    auto* look = defaultSharedLook();
    ASSERT_NE (look, nullptr) << when;
    EXPECT_EQ (juce::Font (13.0f).getTypefacePtr().get(), look->regularTypeface().get()) << when;
    EXPECT_EQ (juce::Font (13.0f, juce::Font::bold).getTypefacePtr().get(), look->boldTypeface().get()) << when;
    EXPECT_EQ (look->regularTypeface()->getName(), "DejaVu Sans");
    EXPECT_EQ (look->boldTypeface()->getStyle(), "Bold");
}
} // namespace

TEST (SharedLook, FontsResolveToTheBundledFacesWhileAnyEditorIsOpen)
{
    ASSERT_EQ (defaultSharedLook(), nullptr) << "nothing holds the shared look yet";

    QuorvelAudioProcessor first, second;
    std::unique_ptr<juce::AudioProcessorEditor> firstEditor (first.createEditorIfNeeded());
    std::unique_ptr<juce::AudioProcessorEditor> secondEditor (second.createEditorIfNeeded());
    expectBundledFaces ("two editors open");

    firstEditor.reset();
    expectBundledFaces ("after the first editor closed");

    secondEditor.reset();
    EXPECT_EQ (defaultSharedLook(), nullptr) << "the framework's default returns with the last editor";
    EXPECT_NE (juce::Font (13.0f).getTypefacePtr(), nullptr);
}

TEST (SharedLook, KeepsTheFontsLicenceNotice)
{
    EXPECT_TRUE (QuorvelSharedLook::fontLicence().contains ("Bitstream"));
}
