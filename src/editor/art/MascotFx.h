#pragma once

// The generator mascot's motion state. The springs and the blink are not built
// yet: a kick only restarts the clocks, so the mascot stays drawn at rest.

#include <array>
#include <cmath>

struct QuorvelMascotFx
{
    float sinceTrigger = 99.0f; // seconds since the last kick
    float strength = 1.0f;      // of the last kick
    bool impulseFired = false;
    float sinceHit = 99.0f;     // seconds since the hammer last hit
    float blinkInterval = 2.2f;
    float blinkClock = 99.0f;   // seconds into the current blink
    std::array<float, 5> position {}, velocity {};

    void kick (float kickStrength) noexcept
    {
        sinceTrigger = 0.0f;
        strength = kickStrength;
        impulseFired = false;
    }

    void update (float dt) noexcept
    {
        sinceTrigger += dt;
        sinceHit += dt;
    }

    bool busy() const noexcept
    {
        if (sinceTrigger < 1.4f || blinkClock < 0.3f)
            return true;
        for (size_t i = 0; i < position.size(); ++i)
            if (std::abs (position[i]) >= 0.004f || std::abs (velocity[i]) >= 0.032f)
                return true;
        return false;
    }
};
