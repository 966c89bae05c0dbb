/*
 * Runs the mascot's clocks and springs. A kick only restarts the trigger clock; update then
 * derives the spring targets from that clock, fires the hit once and schedules blinks, and atRest
 * tells when all of it has died down.
 */
#include "editor/art/MascotFx.h"

#include <cmath>

namespace
{
constexpr float mascotStep = 0.006f;

bool settled (const QuorvelRubberHose::Spring& s) noexcept
{
    return std::abs (s.position) < 0.004f && std::abs (s.velocity) < 0.032f;
}
} // namespace

void QuorvelMascotFx::kick (float kickStrength) noexcept
{
    sinceTrigger = 0.0f;
    strength = std::isfinite (kickStrength) ? kickStrength : 1.0f;
    impulseFired = false;
}

void QuorvelMascotFx::update (float dtIn) noexcept
{
    const float dt = std::isfinite (dtIn) ? juce::jlimit (0.0f, 1.0f, dtIn) : 0.0f;
    sinceTrigger += dt;
    sinceHit += dt;
    blinkTimer += dt;
    blinkClock += dt;

    if (blinkTimer >= blinkInterval)
    {
        blinkTimer = 0.0f;
        blinkClock = 0.0f;
        const float r = blinkRandom.nextFloat();
        // About one blink in five is followed by another after 0.28 s, long enough for the 0.18 s
        // lid motion to finish. The rest wait from about 3.2 to 6 s.
        blinkInterval = r < 0.22f ? 0.28f : 2.4f + 3.6f * r;
    }

    const float genTarget = sinceTrigger < 0.1f ? -0.3f * strength : (sinceTrigger < 0.3f ? 1.0f : 0.0f);
    genPose.advance (genTarget, 1500.0f, 46.0f, dt, mascotStep);

    const bool windUp = sinceTrigger < 0.1f;
    const float hammerTarget = windUp ? -strength : (sinceTrigger < 0.21f ? 0.28f : 0.0f);
    hammerPose.advance (hammerTarget, windUp ? 1100.0f : 2600.0f, windUp ? 48.0f : 52.0f, dt, mascotStep);

    // The flag limits the hit to one per kick, and comparing with >= still catches it when a long
    // dt jumps past 0.17 s.
    if (sinceTrigger >= 0.17f && ! impulseFired)
    {
        impulseFired = true;
        sinceHit = 0.0f;
        extraKick.velocity += 11.0f * strength;
        genHeadKick.velocity += 7.0f * strength;
        trHeadKick.velocity += 9.0f * strength;
    }
    extraKick.advance (0.0f, 420.0f, 15.0f, dt, mascotStep);
    genHeadKick.advance (0.0f, 380.0f, 13.0f, dt, mascotStep);
    trHeadKick.advance (0.0f, 340.0f, 12.0f, dt, mascotStep);

    // Clears the last tiny remainders, so both poses end at exactly zero.
    if (sinceTrigger > 1.4f && settled (genPose) && settled (hammerPose))
        genPose = hammerPose = {};
}

bool QuorvelMascotFx::atRest() const noexcept
{
    return sinceTrigger >= 1.4f && blinkClock >= 0.3f && sinceHit >= 0.5f && settled (genPose)
        && settled (genHeadKick) && settled (hammerPose) && settled (trHeadKick) && settled (extraKick);
}
