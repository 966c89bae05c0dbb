// Loads the built VST3 bundle through JUCE's VST3 hosting, as a host does, and
// checks what a host sees: class facts, buses, parameters, MIDI pass-through,
// silence before any sample, and the state calls.

#include "support/FakePlayHead.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

// The module's own interfaces, for what JUCE's hosting does not pass on (the
// IIDs are defined in JUCE's VST3 hosting, which the engine library holds).
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstunits.h>

namespace
{
class Vst3Module : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        format = std::make_unique<juce::VST3PluginFormat>();
        types = std::make_unique<juce::OwnedArray<juce::PluginDescription>>();
        format->findAllTypesForFile (*types, LUMBRANT_VST3_BUNDLE);
        ASSERT_EQ (types->size(), 1) << "bundle: " << LUMBRANT_VST3_BUNDLE;

        juce::String error;
        plugin = format->createInstanceFromDescription (*types->getFirst(), 44100.0, 512, error);
        ASSERT_NE (plugin, nullptr) << error;
        clock.bpm = 124.0;
        plugin->setPlayHead (&clock);
        plugin->setPlayConfigDetails (0, 2, 44100.0, 512);
        plugin->prepareToPlay (44100.0, 512);
    }

    static void TearDownTestSuite()
    {
        if (plugin != nullptr)
            plugin->releaseResources();
        plugin.reset();
        types.reset();
        format.reset();
    }

    static juce::AudioProcessorParameter* parameterNamed (const juce::String& name)
    {
        for (auto* p : plugin->getParameters())
            if (p->getName (128) == name)
                return p;
        return nullptr;
    }

    static inline std::unique_ptr<juce::VST3PluginFormat> format;
    static inline std::unique_ptr<juce::OwnedArray<juce::PluginDescription>> types;
    static inline std::unique_ptr<juce::AudioPluginInstance> plugin;
    static inline lumbrant::test::FakePlayHead clock;
};

TEST_F (Vst3Module, ReportsItsClassFactsAndBuses)
{
    ASSERT_NE (plugin, nullptr);
    const auto& d = *types->getFirst();
    EXPECT_EQ (d.name, "LUMBRANT");
    EXPECT_EQ (d.manufacturerName, "Ferrovale");
    EXPECT_EQ (d.category, "Instrument|Synth");
    EXPECT_EQ (d.version, "0.9.22");
    EXPECT_TRUE (d.isInstrument);

    EXPECT_EQ (plugin->getBusCount (true), 0);
    ASSERT_EQ (plugin->getBusCount (false), 1);
    EXPECT_EQ (plugin->getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (plugin->getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (plugin->acceptsMidi());
    EXPECT_TRUE (plugin->producesMidi());
}

TEST_F (Vst3Module, LoadsNoNetworkLibrary)
{
    // libcurl (and the TLS, Kerberos, LDAP and SSH libraries behind it) is
    // opened only when the update check reads its URL, not when a host loads
    // the module: it would cost every load tens of milliseconds.
    ASSERT_NE (plugin, nullptr);
    const auto maps = juce::File ("/proc/self/maps").loadFileAsString();
    ASSERT_TRUE (maps.contains ("LUMBRANT.so"));
    for (const char* library : { "libcurl", "libgnutls", "libssh2", "libldap", "libkrb5" })
        EXPECT_FALSE (maps.contains (library)) << library << " is mapped";
}

TEST_F (Vst3Module, ExposesTheStereoParametersAndBypassOnly)
{
    ASSERT_NE (plugin, nullptr);
    const auto& params = plugin->getParameters();
    ASSERT_EQ (params.size(), 82);

    struct Row { const char* key; const char* suffix; float normalisedDefault; };
    const Row rows[] = {
        { "on", "On", 0.0f },
        { "char", "character", 0.0f },
        { "bassHz", "bass hz", 0.0f }, // checked against the skewed range below
        { "mix", "mix", 1.0f },
        { "open", "open", 0.7f },
        { "bassOn", "bass mono", 0.0f },
    };
    const char* lanes[] = { "Kick", "Clap", "Hat", "Perc 1", "Perc 2", "Bass", "Synth", "Vocal", "Top Loop" };

    for (int lane = 0; lane < 9; ++lane)
    {
        for (int r = 0; r < 6; ++r)
        {
            const auto& row = rows[r];
            const auto name = juce::String (lanes[lane]) + " Stereo " + row.suffix;
            const auto id = "st" + juce::String (lane) + "_" + row.key;
            auto* p = dynamic_cast<juce::HostedAudioProcessorParameter*> (params[lane * 6 + r]);
            ASSERT_NE (p, nullptr);
            SCOPED_TRACE (id.toStdString());
            EXPECT_EQ (p->getName (128), name);

            // The VST3 client hashes string IDs into the 31-bit IDs a host sees.
            const auto expectedId = (juce::uint32) id.hashCode() & 0x7fffffffu;
            EXPECT_EQ (p->getParameterID(), juce::String (expectedId));

            float expected = row.normalisedDefault;
            if (juce::String (row.key) == "bassHz")
            {
                juce::NormalisableRange<float> range (20.0f, 500.0f);
                range.setSkewForCentre (150.0f);
                expected = range.convertTo0to1 (120.0f);
            }
            EXPECT_NEAR (p->getDefaultValue(), expected, 1.0e-3f);
            EXPECT_NEAR (p->getValue(), expected, 1.0e-3f);
        }
    }
    // WIDTH, MAGIC and AUTO FIX follow all the others, so those kept their indexes.
    const std::pair<const char*, const char*> later[] = { { "width", "width" }, { "magic", "magic" }, { "fix", "auto fix" } };
    for (int lane = 0; lane < 9; ++lane)
        for (int r = 0; r < 3; ++r)
        {
            auto* p = dynamic_cast<juce::HostedAudioProcessorParameter*> (params[54 + lane * 3 + r]);
            ASSERT_NE (p, nullptr);
            const auto id = "st" + juce::String (lane) + "_" + later[r].first;
            EXPECT_EQ (p->getName (128), juce::String (lanes[lane]) + " Stereo " + later[r].second);
            EXPECT_EQ (p->getParameterID(), juce::String ((juce::uint32) id.hashCode() & 0x7fffffffu));
        }
    EXPECT_EQ (params[81]->getName (128), "Bypass");
    EXPECT_NE (parameterNamed ("Kick Stereo bass mono"), nullptr);
}

TEST_F (Vst3Module, PassesMidiThroughAndIsSilentBeforeAnySample)
{
    ASSERT_NE (plugin, nullptr);
    juce::AudioBuffer<float> audio (2, 512);
    juce::MidiBuffer midi;
    float peak = 0.0f;
    int notesOut = 0;

    for (int block = 0; block < 40; ++block)
    {
        audio.clear();
        midi.clear();
        if (block == 3)
        {
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 17);
            midi.addEvent (juce::MidiMessage::noteOff (1, 60), 300);
        }
        plugin->processBlock (audio, midi);
        clock.ppq = *clock.ppq + 512.0 / 44100.0 * 124.0 / 60.0;
        peak = juce::jmax (peak, audio.getMagnitude (0, 512));

        for (const auto meta : midi)
        {
            const auto message = meta.getMessage();
            if (block == 3 && message.isNoteOn() && message.getNoteNumber() == 60)
            {
                ++notesOut;
                EXPECT_EQ (meta.samplePosition, 17);
                EXPECT_EQ (message.getVelocity(), 100);
            }
        }
    }
    EXPECT_EQ (notesOut, 1);
    EXPECT_EQ (peak, 0.0f);
}

TEST_F (Vst3Module, NamesItsOneProgramDefault)
{
    // Hosts (and Steinberg's validator) read the program list through the
    // component's unit info; JUCE's hosting only lists programs when there is
    // more than one, so the test asks the module itself.
    ASSERT_NE (plugin, nullptr);
    struct Visitor : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        Steinberg::Vst::IComponent* component = nullptr;
    } visitor;
    plugin->getExtensions (visitor);
    ASSERT_NE (visitor.component, nullptr);

    Steinberg::Vst::IUnitInfo* units = nullptr;
    ASSERT_EQ (visitor.component->queryInterface (Steinberg::Vst::IUnitInfo::iid, reinterpret_cast<void**> (&units)),
               Steinberg::kResultOk);
    ASSERT_NE (units, nullptr);
    ASSERT_EQ (units->getProgramListCount(), 1);
    Steinberg::Vst::ProgramListInfo list {};
    ASSERT_EQ (units->getProgramListInfo (0, list), Steinberg::kResultOk);
    EXPECT_GE (list.id, 0);
    EXPECT_NE (list.name[0], 0) << "the program list needs a name too";
    EXPECT_EQ (list.programCount, 1);
    Steinberg::Vst::String128 name {};
    ASSERT_EQ (units->getProgramName (list.id, 0, name), Steinberg::kResultOk);
    EXPECT_EQ (juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (name))),
               "Default");
    units->release();
}

TEST_F (Vst3Module, SavesAndRestoresItsState)
{
    ASSERT_NE (plugin, nullptr);
    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    EXPECT_GT (state.getSize(), 0u);
    plugin->setStateInformation (state.getData(), (int) state.getSize());

    // A hostile block is refused without harm.
    const char garbage[] = "not a state at all";
    plugin->setStateInformation (garbage, (int) sizeof (garbage));
    juce::MemoryBlock again;
    plugin->getStateInformation (again);
    EXPECT_GT (again.getSize(), 0u);
}

TEST_F (Vst3Module, AStateRestoredAndSavedAgainIsTheSameState)
{
    ASSERT_NE (plugin, nullptr);
    auto* mix = parameterNamed ("Clap Stereo mix");
    ASSERT_NE (mix, nullptr);
    mix->setValueNotifyingHost (0.25f);
    {
        // The module takes a host's parameter change with the next block it plays.
        juce::AudioBuffer<float> block (2, 512);
        juce::MidiBuffer midi;
        plugin->processBlock (block, midi);
    }
    juce::MemoryBlock a;
    plugin->getStateInformation (a);

    plugin->setStateInformation (a.getData(), (int) a.getSize());
    juce::MemoryBlock again;
    plugin->getStateInformation (again);
    EXPECT_TRUE (again == a);

    // A second instance, as a host reopening the project makes it.
    juce::String error;
    auto reopened = format->createInstanceFromDescription (*types->getFirst(), 44100.0, 512, error);
    ASSERT_NE (reopened, nullptr) << error;
    reopened->setStateInformation (a.getData(), (int) a.getSize());
    juce::MemoryBlock b;
    reopened->getStateInformation (b);
    EXPECT_TRUE (b == a);
    auto* reopenedMix = reopened->getParameters()[mix->getParameterIndex()];
    EXPECT_NEAR (reopenedMix->getValue(), 0.25f, 1.0e-6f);
    mix->setValueNotifyingHost (1.0f);
}
} // namespace
