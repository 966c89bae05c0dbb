// The row characters and the mascot's motion, driven by scripted analyses: the
// state machine, hits, pulses, nudges and the spring sub-step.

#include "editor/art/MascotFx.h"
#include "editor/art/RubberHose.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using namespace QuorvelRubberHose;

namespace
{
constexpr float dt = 0.01f;

// The three bands all take the value of rms. The lane is active above a peak of 0.012 or an rms of
// 0.004, so an rms of 0.1 is enough with a peak of 0, and silence leaves it inactive.
ChannelAnimationAnalysis analysis (bool playing, float rms, float peak = 0.0f, bool silenced = false)
{
    ChannelAnimationAnalysis a;
    a.rms = rms;
    a.peak = peak;
    a.low = a.mid = a.high = rms;
    a.active = peak > 0.012f || rms > 0.004f;
    a.silenced = silenced;
    a.playing = playing;
    return a;
}

const auto stopped = analysis (false, 0.0f);
const auto quiet = analysis (true, 0.0f);
// The peak is 0 here, so strongHit differs from this by its peak alone. Going from one to the
// other for a frame is what the cases use as a drum stroke.
const auto sounding = analysis (true, 0.1f);
const auto strongHit = analysis (true, 0.1f, 0.8f);
const auto mutedQuiet = analysis (true, 0.0f, 0.0f, true);

// One character with the settings it runs on and a count of its hits. The cases rely on time
// adding up over successive calls, so the order of calls within a case is part of the script.
struct Script
{
    AnimatedChannelCharacter c;
    Settings settings;
    int hits = 0;

    // The same analysis is fed for n frames. A hit is counted from the flag after each update, so
    // the counts below also show that the flag does not stay set over the following frames.
    void frames (int n, const ChannelAnimationAnalysis& a)
    {
        for (int i = 0; i < n; ++i)
        {
            c.update (dt, a, -1.0, settings);
            hits += c.hit ? 1 : 0;
        }
    }
    /** Seconds at 100 frames a second. */
    void seconds (float s, const ChannelAnimationAnalysis& a) { frames ((int) std::lround (s / dt), a); }
};

struct Case
{
    const char* name;
    std::function<void (Script&)> check;
};
} // namespace

TEST (RubberHose, ScriptedAnalysesDriveTheStates)
{
    const Case cases[] = {
        { "stopped transport idles and stays active (droop)",
          [] (Script& r)
          {
              // The analysis is inactive here, with rms and peak both 0, and still the character's
              // own active flag must be true.
              r.seconds (1.0f, stopped);
              EXPECT_EQ (r.c.state, idle);
              EXPECT_TRUE (r.c.active);
          } },
        { "muted: silenced at once with a slump of the squash spring",
          [] (Script& r)
          {
              // A step of 0 s lets no time act on the spring, so its velocity can be read exactly
              // as the slump set it.
              r.c.update (0.0f, mutedQuiet, -1.0, r.settings);
              EXPECT_EQ (r.c.state, silencedState);
              EXPECT_FLOAT_EQ (r.c.squashSpring.velocity, -0.6f);
              r.c.update (0.0f, mutedQuiet, -1.0, r.settings);
              EXPECT_FLOAT_EQ (r.c.squashSpring.velocity, -0.6f) << "the slump comes once";
          } },
        { "unmuted but quiet: silenced kept up to 2.5 s of quiet, then bored",
          [] (Script& r)
          {
              r.seconds (1.0f, sounding);
              // The muted second counts as quiet as well: 1.0 + 1.4 = 2.4 s is still below the
              // limit of 2.5 s, and the 0.2 s that follow bring it to 2.6 s.
              r.seconds (1.0f, mutedQuiet);
              r.seconds (1.4f, quiet);
              EXPECT_EQ (r.c.state, silencedState);
              r.seconds (0.2f, quiet);
              EXPECT_EQ (r.c.state, bored);
          } },
        { "activity after idle: intro at once, dance after 0.5 s",
          [] (Script& r)
          {
              r.seconds (0.5f, stopped);
              r.frames (1, sounding);
              EXPECT_EQ (r.c.state, intro);
              EXPECT_TRUE (r.c.introStarted);
              // With the first frame this makes 0.46 s of sound, short of 0.5 s. The next 0.1 s
              // brings 0.56 s and so passes the limit.
              r.seconds (0.45f, sounding);
              EXPECT_EQ (r.c.state, intro);
              r.seconds (0.1f, sounding);
              EXPECT_EQ (r.c.state, dance);
          } },
        { "a hit above 0.62 holds the hit state for 0.16 s",
          [] (Script& r)
          {
              r.seconds (1.0f, sounding);
              r.frames (1, strongHit);
              EXPECT_TRUE (r.c.hit);
              EXPECT_GT (r.c.hitStrength, 0.62f);
              EXPECT_EQ (r.c.state, hitState);
              r.frames (14, sounding); // 0.15 s after the hit
              EXPECT_EQ (r.c.state, hitState);
              // These bring the total to 16 frames after the one with the hit, so the 0.16 s have
              // run out.
              r.frames (2, sounding);
              EXPECT_EQ (r.c.state, dance);
          } },
        { "hits 0.05 s apart count once, 0.1 s apart twice",
          [] (Script& r)
          {
              r.seconds (1.0f, sounding);
              r.frames (1, strongHit);
              // With the strong frame that follows, the second stroke lies 5 frames after the
              // first and is not counted.
              r.frames (4, sounding);
              r.frames (1, strongHit);
              EXPECT_EQ (r.hits, 1);
              // The third stroke lies 10 frames after the second, which makes it 15 frames after
              // the one that counted.
              r.frames (9, sounding);
              r.frames (1, strongHit);
              EXPECT_EQ (r.hits, 2);
          } },
        { "no hit on an inactive lane",
          [] (Script& r)
          {
              r.seconds (1.0f, sounding);
              // A copy with only the flag changed: the peak of 0.8 is as high as in the cases that
              // do hit, so the lane's inactivity alone must hold the hit back.
              auto a = strongHit;
              a.active = false;
              r.frames (1, a);
              EXPECT_EQ (r.hits, 0);
          } },
        { "a pulse delayed 0.28 s ends at 1.15 s of pulse time with a tilt kick of -3",
          [] (Script& r)
          {
              r.c.pulsePending = true;
              r.c.pulseDelay = 0.28f;
              r.c.pulseTime = -1.0f;
              // 27 frames stay just below the delay of 0.28 s, and the 3 that follow reach 0.30 s.
              r.seconds (0.27f, stopped);
              EXPECT_FALSE (r.c.pulsing);
              r.frames (3, stopped);
              EXPECT_TRUE (r.c.pulsing);
              EXPECT_EQ (r.c.state, pulse);
              float lastTime = 0.0f;
              // Ends the loop if the pulse never does. 5000 steps of 0.0005 s are 2.5 s, well
              // beyond the 1.15 s expected.
              int guard = 0;
              while (r.c.pulsing && guard++ < 5000)
              {
                  // Read before the update, so after the loop it holds the pulse time from just
                  // before the step that ended the pulse. That is why it may be up to one step
                  // short of 1.15.
                  lastTime = r.c.pulseTime;
                  // Tiny steps so the kick is seen before the spring acts on it.
                  r.c.update (0.0005f, stopped, -1.0, r.settings);
              }
              EXPECT_NEAR (lastTime, 1.15f, 0.001f);
              EXPECT_NEAR (r.c.tiltSpring.velocity, -3.0f, 0.05f);
          } },
        { "non-finite reads count as silence",
          [] (Script& r)
          {
              auto a = sounding;
              // The mid band stays at 0.1 and the lane stays active, so the bad values meet a
              // character that is otherwise being driven.
              a.rms = a.peak = a.low = std::numeric_limits<float>::quiet_NaN();
              a.high = std::numeric_limits<float>::infinity();
              for (int i = 0; i < 50; ++i)
                  r.c.update (dt, a, std::numeric_limits<double>::quiet_NaN(), r.settings);
              // NaN carries through sums and products, so one that got into a follower or a spring
              // would still be there after 50 frames.
              EXPECT_TRUE (std::isfinite (r.c.peakFollow) && std::isfinite (r.c.rmsFollow));
              EXPECT_TRUE (std::isfinite (r.c.tilt) && std::isfinite (r.c.drop) && std::isfinite (r.c.shift));
          } },
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE (test.name);
        Script run;
        test.check (run);
    }
}

TEST (RubberHose, NudgesRespectACooldownOf1point1Seconds)
{
    RubberHoseAnimationEngine engine;
    std::array<ChannelAnimationAnalysis, 9> a;
    a.fill (sounding);
    // One second of sound first, so that the strong frame comes as a stroke within running music
    // and not at the start.
    for (int i = 0; i < 100; ++i)
        engine.update (dt, a, -1.0);

    auto& c1 = engine.characters[1];
    a[0] = strongHit;
    engine.update (dt, a, -1.0);
    ASSERT_TRUE (engine.characters[0].hit);
    EXPECT_FLOAT_EQ (c1.cooldown, 1.1f) << "the kick's hit nudges the bass";

    // Tells whether a nudge was accepted by its effect: a refused one must leave the spring's
    // velocity exactly as it was, so a plain comparison is enough.
    auto tryNudge = [&c1]
    {
        const float before = c1.tiltSpring.velocity;
        c1.nudge (2.4f, 0.64f);
        return c1.tiltSpring.velocity != before;
    };
    // Back to no peak, as another hit on lane 0 could nudge this character again and restart the
    // cooldown.
    a[0] = sounding;
    for (int i = 0; i < 105; ++i)
        engine.update (dt, a, -1.0);
    EXPECT_FALSE (tryNudge()) << "1.05 s later the cooldown still runs";
    // 1.05 + 0.06 = 1.11 s is past the cooldown. This also shows that the refused try above did
    // not start it anew.
    for (int i = 0; i < 6; ++i)
        engine.update (dt, a, -1.0);
    EXPECT_TRUE (tryNudge());
    EXPECT_FLOAT_EQ (c1.cooldown, 1.1f);
}

TEST (RubberHose, PersonalitiesBelongToScreenPositions)
{
    RubberHoseAnimationEngine engine;
    for (int r = 0; r < 9; ++r)
        EXPECT_EQ (engine.characters[(size_t) r].personality, r);
    EXPECT_STREQ (personalityOf (0).name, "KICK");
    EXPECT_STREQ (personalityOf (8).name, "TOP LOOP");
    EXPECT_STREQ (personalityOf (42).name, "TOP LOOP") << "clamped";
    EXPECT_FLOAT_EQ (personalityOf (2).p[13], 380.0f);
    for (int r = 0; r < 9; ++r)
        EXPECT_EQ (personalityOf (r).p[15], 0.0f);
}

TEST (RubberHose, OneSpringSubStepIsVelocityFirst)
{
    Spring s { 1.0f, 0.0f };
    // The new velocity is -1 x 100 x 0.01 = -1, and the position then moves by that new velocity:
    // 1 - 1 x 0.01 = 0.99. Moving the position first would have left it at 1.
    s.subStep (0.0f, 100.0f, 0.0f, 0.01f);
    EXPECT_FLOAT_EQ (s.velocity, -1.0f);
    EXPECT_FLOAT_EQ (s.position, 0.99f);

    // 0.1 s at 0.004 s a step is 25 sub-steps: the same as 25 literal ones.
    Spring a { 1.0f, 0.0f }, b { 1.0f, 0.0f };
    a.advance (0.0f, 2600.0f, 52.0f, 0.1f, 0.004f);
    for (int step = 0; step < 25; ++step)
        b.subStep (0.0f, 2600.0f, 52.0f, 0.1f / 25.0f);
    EXPECT_FLOAT_EQ (a.position, b.position);
    EXPECT_TRUE (std::abs (a.position) < 1.0f) << "stable at the largest step";
}

TEST (MascotFx, TheHitComesAt0point17AndTheSpringsSnapToZero)
{
    QuorvelMascotFx m;
    EXPECT_TRUE (m.atRest()) << "a new mascot rests";
    // 0.3 s is longer than the 0.17 s between a kick and its hit, so a hit that needed no kick
    // would have come by now.
    for (int i = 0; i < 30; ++i)
        m.update (dt);
    EXPECT_TRUE (m.atRest()) << "and keeps resting: no hit without a kick";
    // Only 0.3 s have passed, so a value above 1 means that a new mascot starts with its last hit
    // long past, not at 0.
    EXPECT_GT (m.sinceHit, 1.0f);
    m.kick (1.0f);
    // Stays negative if no hit comes within 150 frames, and the first check below then fails.
    float firedAt = -1.0f;
    for (int i = 0; i < 150 && firedAt < 0.0f; ++i)
    {
        m.update (dt);
        if (m.impulseFired)
            firedAt = m.sinceTrigger;
    }
    EXPECT_GE (firedAt, 0.17f);
    // The hit is seen on the first frame at or after 0.17 s, hence up to one frame late. The small
    // extra covers the rounding of summed steps.
    EXPECT_LT (firedAt, 0.17f + dt + 1e-5f);
    EXPECT_EQ (m.sinceHit, 0.0f);
    EXPECT_GT (m.extraKick.velocity, 0.0f);

    m.blinkInterval = 1000.0f; // no blink in the way
    for (int i = 0; i < 140; ++i)
        m.update (dt);
    ASSERT_GT (m.sinceTrigger, 1.4f);
    // A damped spring only approaches its target, so exact zeros show that the rest of the motion
    // was cut off and did not merely become small.
    EXPECT_EQ (m.genPose.position, 0.0f);
    EXPECT_EQ (m.genPose.velocity, 0.0f);
    EXPECT_EQ (m.hammerPose.position, 0.0f);
    EXPECT_EQ (m.hammerPose.velocity, 0.0f);
    EXPECT_TRUE (m.atRest());
}

TEST (MascotFx, BlinkIntervalsComeFromItsOwnSeededGenerator)
{
    auto blinkStarts = [] (juce::int64 seed)
    {
        QuorvelMascotFx m;
        m.blinkRandom.setSeed (seed);
        std::vector<int> starts;
        // 6000 frames are 60 s. With the first blink after 2.2 s and gaps of at most 6.02 s, at
        // least ten starts fit in.
        for (int i = 0; i < 6000; ++i)
        {
            m.update (dt);
            // The clock is exactly 0 on the frame that starts a blink and grows afterwards, so a
            // start is recorded once.
            if (m.blinkClock == 0.0f)
                starts.push_back (i);
        }
        return starts;
    };
    const auto a = blinkStarts (7), b = blinkStarts (7);
    EXPECT_EQ (a, b);
    ASSERT_GT (a.size(), 5u);
    // Index 0 is already the end of the first step, so 2.2 s of updates end at index 219, which
    // reads as 2.19 s.
    EXPECT_NEAR (a[0] * dt, 2.2f - dt, 0.011f) << "the first blink after 2.2 s";
    for (size_t i = 1; i < a.size(); ++i)
    {
        const float gap = (float) (a[i] - a[i - 1]) * dt;
        // Two kinds of gap pass: a second blink about 0.28 s after the first, or a wait of 2.39 to
        // 6.02 s. A gap of 1 s, for instance, would fail.
        EXPECT_TRUE (std::abs (gap - 0.28f) < 0.015f || (gap >= 2.39f && gap <= 6.02f)) << gap;
    }
}

TEST (MascotFx, RestComparesVelocitiesByMagnitude)
{
    QuorvelMascotFx m;
    m.blinkClock = 1.0f;
    EXPECT_TRUE (m.atRest());
    // A negative velocity lies below any positive limit, so a comparison without the magnitude
    // would take this swing for rest.
    m.trHeadKick.velocity = -0.05f;
    EXPECT_FALSE (m.atRest()) << "a fast downward swing is motion";
    m.trHeadKick.velocity = 0.0f;
    m.genPose.velocity = -0.05f;
    m.sinceTrigger = 2.0f;
    // A step of 0 s moves no spring, so a velocity of 0 afterwards could come only from the
    // snapping. The 2 s since the trigger put the mascot past the kick, when resting springs are
    // set to zero.
    m.update (0.0f);
    EXPECT_NE (m.genPose.velocity, 0.0f) << "not snapped while it still moves";
}
