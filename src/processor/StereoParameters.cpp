#include "processor/LaneAccess.h"
#include "processor/PluginProcessor.h"

#include <cmath>

// The stereo effect of every lane lives in nine host parameters, so host
// automation reaches the audio thread at the next block. Slot 0 is the switch,
// slots 1..8 the table values v[0..7]. WIDTH, MAGIC and AUTO FIX came last: they
// are added after all the others, so the earlier parameters keep their indexes,
// and a saved state without them gives them their defaults.

namespace
{
constexpr int stereoEffect = QuorvelFx::stereo;
constexpr int exposedRows[] = { 0, 3, 4, 6, 7 }; // CHARACTER, BASS HZ, MIX, OPEN, BASS MONO
constexpr int laterRows[] = { 1, 2, 5 };          // WIDTH, MAGIC, AUTO FIX

juce::String parameterName (int lane, const char* rowName)
{
    return juce::String (QuorvelAudioProcessor::laneName (lane)) + " Stereo "
         + juce::String (rowName).toLowerCase().replaceCharacter ('-', ' ');
}

juce::String parameterId (int lane, const char* key)
{
    return "st" + juce::String (lane) + "_" + key;
}
} // namespace

void QuorvelAudioProcessor::addStereoParameters()
{
    const auto addRow = [this] (int lane, int row)
    {
        const auto& spec = QuorvelFx::spec (stereoEffect, row);
        const juce::ParameterID id { parameterId (lane, QuorvelFx::stereoKey (row)), 1 };
        const auto name = parameterName (lane, spec.name);
        std::unique_ptr<juce::RangedAudioParameter> parameter;

        if (spec.choices != nullptr)
        {
            const auto labels = juce::StringArray::fromTokens (spec.choices, "|", "");
            parameter = std::make_unique<juce::AudioParameterChoice> (id, name, labels, (int) spec.def);
        }
        else
        {
            juce::NormalisableRange<float> range (spec.min, spec.max);
            if (spec.skewCentre > 0.0f)
                range.setSkewForCentre (spec.skewCentre);
            parameter = std::make_unique<juce::AudioParameterFloat> (
                id, name, range, spec.def,
                juce::AudioParameterFloatAttributes().withLabel (juce::String (spec.unit).trim()));
        }

        stereoParams[(size_t) lane][(size_t) row + 1] = parameter.get();
        addParameter (parameter.release());
    };

    for (int lane = 0; lane < laneCount; ++lane)
    {
        auto on = std::make_unique<juce::AudioParameterBool> (juce::ParameterID { parameterId (lane, "on"), 1 },
                                                               juce::String (laneName (lane)) + " Stereo On", false);
        stereoParams[(size_t) lane][0] = on.get();
        addParameter (on.release());
        for (int row : exposedRows)
            addRow (lane, row);
    }
    for (int lane = 0; lane < laneCount; ++lane)
        for (int row : laterRows)
            addRow (lane, row);
}

QuorvelFx::Params QuorvelAudioProcessor::getStereoParams (int lane) const noexcept
{
    QuorvelFx::Params record = QuorvelFx::defaults (stereoEffect);
    if (! QuorvelLaneAccess::isLane (lane))
        return record;

    const auto& slots = stereoParams[(size_t) lane];
    if (slots[0] != nullptr)
        record.on = slots[0]->getValue() > 0.5f;
    for (int row = 0; row < 8; ++row)
        if (auto* parameter = slots[(size_t) row + 1])
            record.v[row] = parameter->convertFrom0to1 (parameter->getValue());
    return QuorvelFx::clamp (stereoEffect, record);
}

void QuorvelAudioProcessor::setStereoParams (int lane, const QuorvelFx::Params& requested, bool notify)
{
    if (! QuorvelLaneAccess::isLane (lane))
        return;

    const auto record = QuorvelFx::clamp (stereoEffect, requested);
    const auto& slots = stereoParams[(size_t) lane];

    for (int slot = 0; slot < 9; ++slot)
    {
        auto* parameter = slots[(size_t) slot];
        if (parameter == nullptr)
            continue;

        const float normalised = slot == 0 ? (record.on ? 1.0f : 0.0f)
                                           : parameter->convertTo0to1 (record.v[slot - 1]);
        if (std::abs (parameter->getValue() - normalised) < 1.0e-6f)
            continue;

        if (! notify)
        {
            parameter->setValue (normalised);
            continue;
        }

        const bool gestureHeld = stereoGestureOpen[(size_t) lane][(size_t) slot].load();
        if (! gestureHeld)
            parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (normalised);
        if (! gestureHeld)
            parameter->endChangeGesture();
    }
}

void QuorvelAudioProcessor::stereoGesture (int lane, int slot, bool begin)
{
    if (! QuorvelLaneAccess::isLane (lane) || slot < 0 || slot > 8)
        return;
    auto* parameter = stereoParams[(size_t) lane][(size_t) slot];
    if (parameter == nullptr)
        return;

    // A second press or a stray release would leave the host with an unbalanced
    // gesture: only a real change of the flag begins or ends one.
    if (stereoGestureOpen[(size_t) lane][(size_t) slot].exchange (begin) == begin)
        return;
    if (begin)
        parameter->beginChangeGesture();
    else
        parameter->endChangeGesture();
}
