/*
 * Supplies lane names and default levels by index, and starts both lane record types from the same
 * defaults.
 */
#include "processor/PluginProcessor.h"

#include <cmath>

namespace
{
const char* const laneNames[QuorvelAudioProcessor::laneCount] = {
    "Kick", "Clap", "Hat", "Perc 1", "Perc 2", "Bass", "Synth", "Vocal", "Top Loop"
};

// In decibels, ordered as laneNames: index 5, Bass, gets -13.
const float defaultGainsDb[QuorvelAudioProcessor::laneCount] = {
    -10.0f, -15.0f, -15.0f, -18.0f, -18.0f, -13.0f, -20.0f, -15.0f, -16.0f
};

// A template because the two records are separate types sharing these field names.
template <typename Record>
void setRecordDefaults (Record& record)
{
    record.stepVel.fill (100);
    record.stepDelay.fill (0);
    record.eqBands.fill (QuorvelEq::defaultBandSet());
    for (int e = 0; e < QuorvelFx::effectCount; ++e)
        record.fx[(size_t) e] = QuorvelFx::defaults (e);
}
} // namespace

const char* QuorvelAudioProcessor::laneName (int lane) noexcept
{
    return lane >= 0 && lane < laneCount ? laneNames[lane] : "";
}

float QuorvelAudioProcessor::defaultChannelGain (int lane) noexcept
{
    // A bad index gives 0 dB, which is unity gain, not silence.
    return lane >= 0 && lane < laneCount ? defaultGainsDb[lane] : 0.0f;
}

QuorvelAudioProcessor::SampleChannel::SampleChannel()
{
    setRecordDefaults (*this);
}

QuorvelAudioProcessor::RenderChannel::RenderChannel()
{
    setRecordDefaults (*this);
}
