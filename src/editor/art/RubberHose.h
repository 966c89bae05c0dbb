#pragma once

// The row characters. Their motion is not built yet: the engine keeps nine
// characters that stay in state 0 and never become active, and records the
// generate pulses it is asked for so that the motion can pick them up later.

#include <array>

namespace QuorvelRubberHose
{
/** What one row's lane did since the last frame. */
struct ChannelAnimationAnalysis
{
    float peak = 0.0f, rms = 0.0f, low = 0.0f, mid = 0.0f, high = 0.0f;
    bool active = false;   // the lane sounds
    bool silenced = false; // muted or switched off
    bool playing = false;  // the host or the groove plays
};

struct Character
{
    int state = 0;
    bool active = false;
    bool pulsePending = false;
    float pulseDelay = 0.0f;   // seconds before a pending pulse starts
    float pulseTime = -1.0f;   // seconds into the pulse; negative while none runs
};

class RubberHoseAnimationEngine
{
public:
    bool enabled = true;
    std::array<Character, 9> characters {};

    /** Starts the generate pulse of one character after `delaySeconds`. */
    void startGeneratePulse (int row, float delaySeconds) noexcept
    {
        if (! enabled || row < 0 || row >= (int) characters.size())
            return;
        auto& c = characters[(size_t) row];
        c.pulsePending = true;
        c.pulseDelay = delaySeconds;
        c.pulseTime = -1.0f;
    }

    void update (float /*dt*/, const std::array<ChannelAnimationAnalysis, 9>& /*analyses*/, float /*beatPhase*/) noexcept
    {
    }
};
} // namespace QuorvelRubberHose
