#pragma once

// Operations on the candidate tiers a generate draws a lane's file from.
//
// Threads: plain functions over lists the caller owns; any thread but the audio
// thread (they free). No lock is taken.

#include "processor/PluginProcessor.h"

namespace QuorvelCandidates
{
/** Drops every copy of the file from all three tiers, so that a pick that
    rejected it never draws it again. */
void removeFile (QuorvelAudioProcessor::CandidateLists& lists, const juce::File& file);
} // namespace QuorvelCandidates
