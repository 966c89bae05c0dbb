/*
 * Animates nine characters, one per channel, from the channel's level analysis. An update
 * normalises the levels, detects hits, picks a state, pushes springs and combines springs, sways
 * and pulses into clamped tilt, shift, drop and squash. The engine updates all nine before it lets
 * them react to one another, because those reactions read the hit and intro flags just set; a
 * nudge therefore shows in the next update. A generate pulse is only scheduled by its call and
 * plays out over later updates.
 */
#include "editor/art/RubberHose.h"

#include "effects/DspCommon.h"

#include <algorithm>
#include <cmath>

namespace QuorvelRubberHose
{
namespace
{
// Longest time in seconds that the character springs integrate in one go.
constexpr float characterStep = 0.004f;

/** The personalities by screen position; the names follow the default row order. */
const std::array<Personality, 9> personalities { {
    { { 1, 1, 0, 0.15f, 0, 0, 0, 0, 0.55f, 1, 0.5f, 0, 0, 210, 10.5f, 0 }, "KICK" },
    { { 0.35f, 0.45f, 1, 0.55f, 0, 0, 0, 0.15f, 0.8f, 0.4f, 1, 0.2f, 0, 120, 7.5f, 0 }, "BASS" },
    { { 0.35f, 0.3f, 0, 0.1f, 1, 0, 0, 0, 0.25f, 0.8f, 0, 0.2f, 1, 380, 15, 0 }, "HI-HAT" },
    { { 0.7f, 1, 0, 0.35f, 0, 0, 0, 0, 0.25f, 1, 0, 0.6f, 0.4f, 330, 12, 0 }, "CLAP" },
    { { 0.45f, 0.45f, 0.4f, 0.85f, 0, 0, 0, 0, 0.3f, 0.9f, 0.1f, 0.6f, 0.4f, 200, 9, 0 }, "PERC 1" },
    { { 0.55f, 0.4f, 0, 0.55f, 0, 1, 0, 0, 0.35f, 0.9f, 0.1f, 0.6f, 0.4f, 190, 9, 0 }, "PERC 2" },
    { { 0.15f, 0.2f, 0.35f, 0.25f, 0, 0, 1, 0, 0.3f, 0.3f, 0.2f, 1, 0.3f, 70, 6, 0 }, "SYNTH" },
    { { 0.3f, 0.3f, 0.3f, 0.4f, 0, 0, 0, 1, 0.45f, 0.3f, 0.2f, 1, 0.2f, 160, 9, 0 }, "VOCAL" },
    { { 0.65f, 0.65f, 0.75f, 0.45f, 0, 0, 0, 0, 0.9f, 0.7f, 0.4f, 0.5f, 0.5f, 170, 8.5f, 0 }, "TOP LOOP" },
} };

using QuorvelFx::finiteOr;

/** A misbehaving lane must not poison the followers: non-finite reads count as 0. */
ChannelAnimationAnalysis sanitised (const ChannelAnimationAnalysis& a) noexcept
{
    // Starts from a copy so that the flags pass through unchanged; only the levels are checked.
    auto out = a;
    out.rms = finiteOr (a.rms, 0.0f);
    out.peak = finiteOr (a.peak, 0.0f);
    out.low = finiteOr (a.low, 0.0f);
    out.mid = finiteOr (a.mid, 0.0f);
    out.high = finiteOr (a.high, 0.0f);
    return out;
}

bool atLimit (float v, float low, float high) noexcept
{
    return v <= low || v >= high;
}
} // namespace

void Spring::advance (float target, float stiffness, float damping, float dt, float step) noexcept
{
    // Splits dt into equal parts no longer than step, which must be above zero: 0.01 s at a step
    // of 0.004 becomes three parts of 0.0033 s. A dt of zero still makes one part, of zero length.
    const int n = std::max (1, (int) std::ceil (dt / step));
    const float h = dt / (float) n;
    for (int i = 0; i < n; ++i)
        subStep (target, stiffness, damping, h);
}

const Personality& personalityOf (int index) noexcept
{
    // Out-of-range indexes take the nearest row: -1 reads row 0 and 12 reads row 8.
    return personalities[(size_t) std::clamp (index, 0, 8)];
}

// The order matters: the state is chosen from this update's hit and the previous state, the
// impulses go in before the springs advance, and the outputs are put together last.
void AnimatedChannelCharacter::update (float dtIn, const ChannelAnimationAnalysis& analysis, double beatIn,
                                       const Settings& settings) noexcept
{
    // A non-finite dt counts as no time passed, and a long stall is cut to one second, which
    // bounds the number of spring steps.
    const float dt = std::isfinite (dtIn) ? std::clamp (dtIn, 0.0f, 1.0f) : 0.0f;
    const auto a = sanitised (analysis);
    const double beat = std::isfinite (beatIn) ? beatIn : -1.0;
    const auto& p = personalityOf (personality).p;
    const float amp = settings.intensity * (settings.halfMotion ? 0.5f : 1.0f);

    hit = false;
    introStarted = false;
    hitStrength = 0.0f;
    cooldown = std::max (cooldown - dt, 0.0f);
    clock += dt;

    // A maximum that jumps up at once and sinks slowly, so quiet and loud channels both use the
    // full range. The floor of 0.02 avoids dividing by zero and keeps faint noise from counting as
    // full level.
    peakFollow = std::max (0.02f, std::max ((1.0f - 0.35f * dt) * peakFollow, a.peak));
    const float peakN = std::min (a.peak / peakFollow, 1.0f);

    auto band = [dt] (float value, float& follower)
    {
        // Divides by the follower from before this value, unlike the peak above, hence the cap:
        // 0.3 against a follower of 0.2 gives 1.5, counted as 1, and the follower then rises to
        // 0.3.
        const float n = std::min (value / std::max (follower, 0.02f), 1.0f);
        follower = std::max ((1.0f - 0.25f * dt) * follower, value);
        return n;
    };
    const float rmsN = band (a.rms, rmsFollow);
    const float lowN = band (a.low, lowFollow);
    const float midN = band (a.mid, midFollow);
    const float highN = band (a.high, highFollow);

    energy += (peakN - energy) * (peakN > energy ? 0.25f : 0.12f);
    // Measures how far the peak stands above its running average, so a steady level gives 0. With
    // energy at 0.6 a full peak first lifts it to 0.7, and (1 - 0.805 - 0.06) * 2.6 gives 0.35,
    // enough for a hit.
    const float onset = std::clamp ((peakN - 1.15f * energy - 0.06f) * 2.6f, 0.0f, 1.0f);

    sinceLastHit += dt;
    // The 0.07 s gap keeps one attack from counting as several hits.
    if (onset > 0.28f && sinceLastHit > 0.07f && a.active)
    {
        hit = true;
        hitStrength = onset;
        sinceLastHit = 0.0f;
    }
    quietTime = a.active ? 0.0f : quietTime + dt;

    const int prev = state;
    auto enterDance = [this, dt]
    {
        state = State::dance;
        // Only a strong hit gets its own state. It lasts 0.16 s, so a single dt longer than that
        // goes straight to dancing.
        if (hit && hitStrength > 0.62f)
        {
            hitTime = dt;
            state = hitTime > 0.16f ? State::dance : hitState;
        }
    };
    // The first matching branch wins: silence beats a pulse, and a pulse beats a stopped
    // transport. Between 0.45 and 2.5 s of quiet a character that was idle or silenced stays so,
    // while others turn bored. The intro plays only when sound follows idle or silenced; from
    // bored it returns directly to the dance.
    if (a.silenced)
    {
        state = silencedState;
        if (prev != silencedState)
            squashSpring.velocity -= 0.6f; // the slump
    }
    else if (pulsing)
        state = pulse;
    else if (! a.playing)
        state = idle;
    else if (quietTime > 2.5f)
        state = bored;
    else if (quietTime >= 0.45f)
        state = (prev == idle || prev == silencedState) ? prev : bored;
    else if (prev == idle || prev == silencedState)
    {
        state = intro;
        introTime = 0.0f;
        introStarted = true;
    }
    else if (prev == intro)
    {
        introTime += dt;
        if (introTime > 0.5f)
            enterDance();
        else
            state = intro;
    }
    else if (prev == hitState)
    {
        hitTime += dt;
        state = hitTime > 0.16f ? State::dance : hitState;
    }
    else
        enterDance();
    const bool calm = state == idle || state == silencedState;

    // Runs after the state was chosen, so a pulse starting here moves the character in this update
    // but becomes its state in the next one.
    if (pulsePending)
    {
        pulseDelay -= dt;
        if (pulseDelay <= 0.0f)
        {
            pulsePending = false;
            pulsing = true;
            pulseTime = 0.0f;
        }
    }

    float pt = 0.0f, pd = 0.0f, ps = 0.0f;
    if (pulsing)
    {
        pulseTime += dt;
        const float t = pulseTime;
        if (t < 0.12f)
        {
            const float k = t / 0.12f;
            pt = 0.9f * k;
            pd = 1.5f * k;
        }
        else if (t < 0.30f)
        {
            const float k = (t - 0.12f) / 0.18f;
            // Swings from the end of the first phase to the opposite side: tilt from 0.9 to -1 and
            // drop from 1.5 to -6, exactly where the next phase begins.
            pt = 0.9f - 1.9f * k;
            pd = 1.5f - 7.5f * k;
        }
        else if (t < 0.85f)
        {
            // Falls from 1 at 0.3 s to about 0.03 at 0.85 s, so the pose is nearly back before the
            // small second swing.
            const float e = std::exp (-3.5f * (t - 0.3f) / 0.55f);
            pt = -e;
            pd = -6.0f * e;
            ps = 0.09f * e * std::sin (62.0f * t);
        }
        else if (t < 1.15f)
        {
            const float q = std::sin (3.14159f * (t - 0.85f) / 0.3f);
            pt = -0.45f * q;
            pd = -3.0f * q;
        }
        else
        {
            pulsing = false;
            tiltSpring.velocity -= 3.0f;
        }
    }

    // Skipped during a pulse, whose curve sets the motion, and in the two calm states. The
    // alternating sign sends successive squash and shift kicks in opposite directions.
    if (hit && state != idle && state != silencedState && state != pulse)
    {
        const float h = amp * hitStrength;
        const float h2 = alternate ? h : -h;
        tiltSpring.velocity += 9.0f * p[1] * h;
        dropSpring.velocity += -110.0f * p[0] * h;
        squashSpring.velocity += 5.0f * p[3] * h2;
        if (p[5] > 0.0f)
            shiftSpring.velocity += 90.0f * p[5] * h2;
        alternate = ! alternate;
    }

    // A weighted sum capped at 1 and then smoothed. For the first row with all levels full it is
    // 0.25 + 0.35 + 0.225 = 0.825, which leads to a dance target of about 0.89.
    drive += (std::min (1.0f, 0.25f * rmsN + 0.35f * p[9] * peakN + 0.45f * p[10] * lowN + 0.35f * p[11] * midN
                                  + 0.35f * p[12] * highN)
              - drive)
           * 0.18f;
    float danceTarget = 0.0f;
    if (state == State::dance || state == hitState)
        danceTarget = 0.35f + 0.65f * drive;
    else if (state == intro)
        danceTarget = 0.7f;
    else if (state == bored)
        danceTarget = 0.18f;
    dance += (danceTarget - dance) * 0.12f;

    const float sway = std::sin ((calm ? 1.25f : 2.1f) * clock + 0.9f * (float) personality);
    const float sa = calm ? 0.9f : 0.35f;

    float bounce = 0.0f, bob = 0.0f;
    if (dance > 0.05f)
    {
        // Without a playing beat the character keeps its own at 2.1 per second. The bounce below
        // is zero on a whole beat and largest halfway, so the wrap from 1 to 0 makes no jump.
        const float b = beat >= 0.0 ? (float) beat : 2.1f * clock - std::floor (2.1f * clock);
        bounce = -5.5f * p[8] * dance * std::abs (std::sin (3.14159f * b));
        bob = dance * std::sin (6.28318f * 0.5f * b);
    }
    float j1 = 0.0f, j2 = 0.0f;
    if (p[4] > 0.0f)
    {
        const float hf = 0.4f + 0.6f * highN;
        j1 = 1.1f * std::sin (58.0f * clock) * p[4] * dance * hf;
        j2 = 0.022f * std::sin (47.0f * clock + 1.3f) * p[4] * dance * hf;
    }
    const float shimmy = p[6] > 0.0f
                             ? 2.4f * std::sin (1.7f * clock + (float) personality) * p[6] * (midN + 0.3f) * dance
                             : 0.0f;
    const float stomp = (p[7] > 0.0f && (state == State::dance || state == hitState)) ? -3.4f * rmsN * p[7] : 0.0f;

    // p[13] and p[14] are stiffness and damping. The other three springs use fractions of them:
    // for the first row tilt has 210 and 10.5, drop 168 and 9.45.
    tiltSpring.advance (0.0f, p[13], p[14], dt, characterStep);
    dropSpring.advance (0.0f, 0.8f * p[13], 0.9f * p[14], dt, characterStep);
    squashSpring.advance (0.0f, 0.5f * p[13], 0.7f * p[14], dt, characterStep);
    shiftSpring.advance (0.0f, 0.45f * p[13], 0.65f * p[14], dt, characterStep);

    const float w = (0.35f + 0.65f * lowN) * bob;
    float tiltRaw = tiltSpring.position + 0.9f * pt + 0.012f * sa * sway;
    float dropRaw = pd + stomp + shimmy + 1.1f * dropSpring.position + bounce + 0.5f * sa * sway;
    float shiftRaw = amp * j1 + 0.7f * shiftSpring.position + 6.5f * w * p[2] * amp;
    float squashRaw = ps + amp * j2 + 0.35f * squashSpring.position + 0.09f * w * p[2] * amp;
    // Runs from 0 to 1 in the intro's first 0.5 s. The sine terms below are zero at both ends, so
    // the gesture joins the other motion without a jump.
    const float i = std::min (2.0f * introTime, 1.0f);
    if (state == intro)
    {
        tiltRaw -= 0.35f * (1.0f - i) * std::sin (6.28318f * i);
        dropRaw -= 3.0f * std::sin (3.14159f * i);
    }
    else if (state == hitState)
        tiltRaw -= 0.15f;

    float droopTarget = 0.0f;
    if (state == idle)
        droopTarget = 0.22f;
    else if (state == silencedState)
        droopTarget = 0.3f;
    else if (state == intro)
        droopTarget = 0.22f * (1.0f - i);
    else if (state == bored)
        droopTarget = 0.04f;
    const float idleTarget = state == idle ? 1.0f : 0.0f;

    // Fades the motion out on entering a calm state and back in twice as fast. From 0 it passes
    // 0.98 after 14 updates, and then the motion is set to exactly zero instead of creeping on.
    calmLevel += ((calm ? 1.0f : 0.0f) - calmLevel) * (calm ? 0.25f : 0.5f);
    if (calmLevel > 0.98f)
        tiltRaw = dropRaw = shiftRaw = squashRaw = 0.0f;
    else if (calmLevel > 0.001f)
    {
        const float keep = 1.0f - calmLevel;
        tiltRaw *= keep;
        dropRaw *= keep;
        shiftRaw *= keep;
        squashRaw *= keep;
    }
    droopLevel += (droopTarget - droopLevel) * 0.12f;
    idleLevel += (idleTarget - idleLevel) * 0.1f;
    if (settings.halfMotion)
    {
        // Halved here as well because only some terms of shift and squash contain amp; drop is
        // scaled by amp as a whole below.
        shiftRaw *= 0.5f;
        squashRaw *= 0.5f;
    }

    // Intensity affects only part of the tilt: amp 0.5 leaves 0.775 of it, and amp 0 still leaves
    // 0.55.
    tilt = std::clamp ((0.45f * amp + 0.55f) * tiltRaw, -1.0f, 1.0f);
    shift = std::clamp (shiftRaw, -9.0f, 9.0f);
    drop = std::clamp (amp * dropRaw, -16.0f, 5.0f);
    squash = settings.mode != 0 ? std::clamp (squashRaw, -0.16f, 0.16f) : 0.0f;

    // Small thresholds on the values before clamping let a character count as inactive once its
    // motion has faded. Squash matters only when the mode uses it, while a droop or idle look
    // keeps the character active even when it stands still.
    active = atLimit (tilt, -1.0f, 1.0f) || atLimit (shift, -9.0f, 9.0f) || atLimit (drop, -16.0f, 5.0f)
          || (settings.mode != 0 && atLimit (squash, -0.16f, 0.16f)) || std::abs (tiltRaw) > 0.004f
          || std::abs (shiftRaw) > 0.05f || std::abs (dropRaw) > 0.05f
          || (settings.mode != 0 && std::abs (squashRaw) > 0.0008f) || droopLevel > 0.012f || idleLevel > 0.02f;
}

void AnimatedChannelCharacter::nudge (float tiltKick, float squashKick) noexcept
{
    // A nudge within 1.1 s of the last accepted one is dropped, which stops neighbours from
    // pushing each other continuously. The character's own hits are not held back.
    if (cooldown > 0.0f)
        return;
    cooldown = 1.1f;
    tiltSpring.velocity += tiltKick;
    squashSpring.velocity += squashKick;
}

RubberHoseAnimationEngine::RubberHoseAnimationEngine() noexcept
{
    for (size_t r = 0; r < characters.size(); ++r)
        characters[r].personality = (int) r;
}

void RubberHoseAnimationEngine::update (float dt, const std::array<ChannelAnimationAnalysis, 9>& analyses,
                                        double beat) noexcept
{
    for (size_t r = 0; r < characters.size(); ++r)
        characters[r].update (dt, analyses[r], beat, settings);
    interactions (analyses);
}

void RubberHoseAnimationEngine::interactions (const std::array<ChannelAnimationAnalysis, 9>& a) noexcept
{
    auto& c = characters;
    // The push grows with the hit: at strength 1 it adds 2.1 to the tilt velocity and 0.56 to the
    // squash velocity.
    if (c[0].hit && a[1].active)
        c[1].nudge (6.0f * 0.35f * c[0].hitStrength, 1.6f * 0.35f * c[0].hitStrength);
    if (c[2].hit && c[3].hit)
    {
        c[2].nudge (2.4f, -0.64f);
        c[3].nudge (2.4f, 0.64f);
    }
    // Only one of the pair is nudged per update; when both hit together, the first branch wins and
    // character 5 moves.
    if (c[4].hit && a[5].active)
        c[5].nudge (2.4f, -0.64f);
    else if (c[5].hit && a[4].active)
        c[4].nudge (2.4f, 0.64f);
    if (c[6].introStarted && a[7].active)
        c[7].nudge (3.6f, 0.96f);
    if (c[7].introStarted && a[6].active)
        c[6].nudge (2.7f, -0.72f);
}

void RubberHoseAnimationEngine::startGeneratePulse (int row, float delaySeconds) noexcept
{
    if (! settings.enabled || row < 0 || row >= (int) characters.size())
        return;
    auto& c = characters[(size_t) row];
    c.pulsePending = true;
    // Counted down in update, so zero, a negative or a non-finite delay starts the pulse at the
    // next update.
    c.pulseDelay = std::isfinite (delaySeconds) ? delaySeconds : 0.0f;
    c.pulseTime = -1.0f;
}
} // namespace QuorvelRubberHose
