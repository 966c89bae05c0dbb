#pragma once

// The row characters: one rubber-hose figure per screen row whose motion follows
// the row's lane. It idles while the transport is stopped, bobs and bounces to
// the beat while the lane plays, jolts on transients, slumps when the lane is
// muted and jumps when the row is asked to generate; neighbours react to each
// other. Nothing draws the figures: the window uses each character's state
// number (the ANIM log line) and its active flag (which keeps the row's band
// repainting).
//
// Plain records, message thread only; an update allocates nothing and takes no
// lock. Every spring is integrated with fixed sub-steps so that stiff springs
// stay stable at a 30 Hz tick.

#include <array>

namespace QuorvelRubberHose
{
/** What one row's lane did since the last frame. Non-finite fields count as 0. */
struct ChannelAnimationAnalysis
{
    float rms = 0.0f;
    float peak = 0.0f; // since the last frame
    float low = 0.0f, mid = 0.0f, high = 0.0f;
    bool active = false;   // peak > 0.012 or rms > 0.004
    bool silenced = false; // muted or switched off
    bool playing = false;  // the host or the groove plays
};

struct Settings
{
    bool enabled = true;
    int mode = 2; // only its being non-zero matters: squash moves
    float intensity = 1.0f;
    bool halfMotion = false;
};

/** A damped spring pulled toward a target. */
struct Spring
{
    float position = 0.0f, velocity = 0.0f;

    /** One sub-step of length h: velocity first, then position with the new velocity. */
    void subStep (float target, float stiffness, float damping, float h) noexcept
    {
        velocity += ((target - position) * stiffness - damping * velocity) * h;
        position += velocity * h;
    }

    /** Integrates dt in equal sub-steps no longer than `step`. */
    void advance (float target, float stiffness, float damping, float dt, float step) noexcept;
};

/** A personality row: p0 drop kick, p1 tilt kick, p2 bob depth, p3 squash kick,
    p4 jitter, p5 shift kick, p6 shimmy, p7 stomp, p8 bounce, p9..p12 peak, low,
    mid and high weights, p13 stiffness, p14 damping, p15 unused. */
struct Personality
{
    std::array<float, 16> p;
    const char* name;
};

/** The personality of a screen position (clamped to 0..8). */
const Personality& personalityOf (int index) noexcept;

/** State numbers, as the ANIM log line prints them. Inside the character the
    member `dance` (the dance amount) hides the state of that name: write State::dance. */
enum State
{
    idle = 0,
    intro = 1,
    dance = 2,
    hitState = 3,
    bored = 4,
    silencedState = 5,
    pulse = 6
};

struct AnimatedChannelCharacter
{
    int personality = 0;
    int state = idle;
    float tilt = 0.0f, shift = 0.0f, drop = 0.0f, squash = 0.0f;
    bool active = false;
    Spring tiltSpring, dropSpring, squashSpring, shiftSpring;
    float clock = 0.0f;
    float introTime = 0.0f;
    float hitTime = 0.0f;
    float quietTime = 10.0f;
    float sinceLastHit = 1.0f;
    float cooldown = 0.0f;
    float peakFollow = 0.05f;
    float rmsFollow = 0.05f, lowFollow = 0.05f, midFollow = 0.05f, highFollow = 0.05f;
    float energy = 0.0f;
    float drive = 0.0f;
    float dance = 0.0f;
    float droopLevel = 0.2f;
    float idleLevel = 1.0f;
    float calmLevel = 1.0f;
    bool alternate = false;
    bool hit = false;
    bool introStarted = false;
    float hitStrength = 0.0f;
    bool pulsePending = false;
    bool pulsing = false;
    float pulseDelay = 0.0f;
    float pulseTime = 0.0f;

    /** Advances by dt seconds; beat is the fraction of the current beat, negative
        when the host gives no position. */
    void update (float dt, const ChannelAnimationAnalysis& analysis, double beat, const Settings& settings) noexcept;

    /** When the cooldown has run out: restarts it and kicks the tilt and squash springs. */
    void nudge (float tiltKick, float squashKick) noexcept;
};

class RubberHoseAnimationEngine
{
public:
    RubberHoseAnimationEngine() noexcept;

    Settings settings;
    std::array<AnimatedChannelCharacter, 9> characters {};

    /** Updates character r with analysis r, then lets neighbours react. */
    void update (float dt, const std::array<ChannelAnimationAnalysis, 9>& analyses, double beat) noexcept;

    /** Neighbour nudges after the nine updates. */
    void interactions (const std::array<ChannelAnimationAnalysis, 9>& analyses) noexcept;

    /** The generate pulse of screen row `row`, starting after `delaySeconds`.
        Does nothing while the engine is disabled or for a row outside 0..8. */
    void startGeneratePulse (int row, float delaySeconds) noexcept;
};
} // namespace QuorvelRubberHose
