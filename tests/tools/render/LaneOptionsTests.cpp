// lumbrant-render's lane options in-process, through the tool's own parser and
// the settings it queues: every effect row's documented minimum and maximum is
// accepted and lands in the record, the refusal texts quote what they refuse,
// --param names every parameter, and slip and move after a generate are made
// (and reported as made) every time, while the generation worker still works.

#include "render/LaneOptions.h"

#include "effects/ParameterTables.h"
#include "support/GenerationFixtures.h"
#include "support/PlaybackRig.h"

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>

using namespace lumbrant::render;

namespace
{
/** Parses one lane option and applies what it queued; the first error text. */
juce::String parseAndApply (QuorvelAudioProcessor& processor, const juce::String& flag, const juce::String& value)
{
    Options options;
    if (const auto problem = parseLaneOption (flag, value, options); problem.isNotEmpty())
        return problem;
    for (const auto& setting : options.settings)
        if (const auto problem = setting (processor); problem.isNotEmpty())
            return problem;
    return {};
}
} // namespace

TEST (LaneOptions, EveryEffectRowTakesItsDocumentedMinimumAndMaximum)
{
    lumbrant::test::ScopedTempHome home;
    const auto processor = lumbrant::test::quietProcessor();
    for (int effect = 0; effect < QuorvelFx::effectCount; ++effect)
        for (int row = 0; row < QuorvelFx::paramCount (effect); ++row)
        {
            const auto& spec = QuorvelFx::spec (effect, row);
            const auto key = juce::String (spec.name).toLowerCase().replaceCharacter (' ', '_');
            for (const float bound : { spec.min, spec.max })
            {
                // As the panel shows it: the row's own decimals ("0.1 ms").
                const auto text = juce::String (bound, spec.choices != nullptr ? 0 : spec.decimals);
                const auto value = "2:" + juce::String (QuorvelFx::effectName (effect)) + ":" + key + "=" + text;
                EXPECT_EQ (parseAndApply (*processor, "--fx", value), juce::String()) << value;
                EXPECT_EQ (processor->getChannelFx (2, effect).v[row], bound) << value;
            }
        }

    // Just past a bound stays refused.
    EXPECT_NE (parseAndApply (*processor, "--fx", "2:COMPRESSOR:attack=0.09"), juce::String());
    EXPECT_NE (parseAndApply (*processor, "--fx", "2:REVERB:decay=10.01"), juce::String());
}

TEST (LaneOptions, EveryHostParameterTakesItsEndsAndAnUnknownIdListsThemAll)
{
    lumbrant::test::ScopedTempHome home;
    const auto processor = lumbrant::test::quietProcessor();
    const auto unknown = parseAndApply (*processor, "--param", "st0_nothing=1");
    int checked = 0;
    for (auto* parameter : processor->getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr || ! ranged->getParameterID().startsWith ("st4_"))
            continue;
        const auto ending = ranged->getParameterID().fromFirstOccurrenceOf ("st4", false, false);
        EXPECT_TRUE (unknown.contains (ending + ",") || unknown.contains (ending + ")")) << ending << ": " << unknown;
        const auto& range = ranged->getNormalisableRange();
        for (const float end : { range.start, range.end })
        {
            const auto value = ranged->getParameterID() + "=" + juce::String (end);
            EXPECT_EQ (parseAndApply (*processor, "--param", value), juce::String()) << value;
        }
        ++checked;
    }
    EXPECT_EQ (checked, 9) << "the switch and the eight values of one lane's stereo effect";
}

TEST (LaneOptions, RefusalsQuoteWhatTheyRefuse)
{
    struct Case
    {
        const char* flag;
        const char* value;
        const char* quoted;
    };
    const Case cases[] = {
        { "--edit", "0:shuffle", "unknown edit \"shuffle\"" },
        { "--edit", "0:clear:0.2,x", "\"x\" is not a number between 0 and 1" },
        { "--fx", "0:REVERB:decay=0.1", "decay needs a value between 0.2 and 10, not \"0.1\"" },
        { "--fx", "0:COMPRESSOR:attack=-1", "attack needs a value between 0.1 and 100" },
    };
    for (const auto& c : cases)
    {
        Options options;
        const auto problem = parseLaneOption (c.flag, c.value, options);
        EXPECT_TRUE (problem.contains (c.quoted)) << c.value << ": " << problem;
        EXPECT_FALSE (problem.contains (" + ")) << problem;
    }
}

TEST (LaneOptions, SlipAndMoveAfterAGenerateAreMadeEveryTime)
{
    lumbrant::test::GrooveRig rig;
    ASSERT_TRUE (rig.indexed);
    constexpr int runs = 20, bass = 5;
    const auto started = std::chrono::steady_clock::now();
    int made = 0;
    for (int run = 0; run < runs; ++run)
    {
        // As the tool runs them: the generate is served, its prefetch still works
        // and takes the lane lock now and then.
        ASSERT_TRUE (lumbrant::generation::requestAndWait (rig.processor, bass, false, 60000));
        testing::internal::CaptureStdout();
        const auto slip = parseAndApply (rig.processor, "--edit", "5:slip:0.1");
        const auto move = parseAndApply (rig.processor, "--edit", "5:move:0.1,0.3,0.2");
        const auto printed = juce::String (testing::internal::GetCapturedStdout());
        const int frames = rig.lane (bass).current->getNumSamples();
        EXPECT_EQ (slip, juce::String()) << "run " << run;
        EXPECT_EQ (move, juce::String()) << "run " << run;
        EXPECT_TRUE (printed.contains ("edit lane 5: slip -> " + juce::String (frames) + " frames")) << printed;
        EXPECT_TRUE (printed.contains ("edit lane 5: move -> " + juce::String (frames) + " frames")) << printed;
        made += slip.isEmpty() && move.isEmpty() ? 1 : 0;
    }
    EXPECT_EQ (made, runs);
    std::cout << "[ figures  ] " << runs << " generates with a slip and a move: "
              << std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count() << " s" << std::endl;
}
