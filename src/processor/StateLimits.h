#pragma once

// The most audio a saved state carries. The writer and the restore hold to the
// same limits, so every state this build writes is one it reads back whole.
//
// Threads: constants; any thread.

#include <cstdint>

namespace QuorvelStateLimits
{
constexpr int64_t editedAudioSamples = 16777216; // samples (frames x channels) of one lane's EDITED_AUDIO
constexpr int64_t clipSamples = 4194304;         // samples of one stored edit clip
} // namespace QuorvelStateLimits
