#pragma once

// The generator mascot's motion: the two figures of the artwork squash, swing
// and flash when a generate starts, and blink now and then. Plain record,
// message thread only; an update allocates nothing. The blink intervals come
// from the record's own generator, so a test can seed it.

#include "editor/art/RubberHose.h"

#include <juce_core/juce_core.h>

struct QuorvelMascotFx
{
    using Spring = QuorvelRubberHose::Spring;

    Spring genPose, genHeadKick, hammerPose, trHeadKick, extraKick;
    float sinceTrigger = 99.0f; // seconds since the last kick
    float strength = 1.0f;      // of the last kick
    float sinceHit = 99.0f;     // seconds since the hit moment of the last kick
    // No kick is pending at first: a new mascot must not fire the hit of a kick
    // that never happened (its trigger clock starts long past the hit moment).
    bool impulseFired = true;
    float blinkClock = 99.0f; // seconds since the current blink began
    float blinkInterval = 2.2f;
    float blinkTimer = 0.0f;
    juce::Random blinkRandom;

    /** A generate: 1.0 for GENERATE ALL, 0.55 for a row's GENERATE. */
    void kick (float kickStrength) noexcept;

    void update (float dt) noexcept;

    /** Nothing moves, blinks or flashes: the figures painted into the artwork show
        as they are. Velocities and positions compare by magnitude. */
    bool atRest() const noexcept;
};
