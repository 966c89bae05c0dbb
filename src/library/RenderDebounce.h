#pragma once

// How far the host tempo and the swing may move and still count as holding:
// the generation worker re-renders the loops once both hold within these
// bands between two of its looks. An offline block judges a tempo ramp by the
// same rate over the audio it covers.

namespace QuorvelRenderDebounce
{
constexpr double steadyBpm = 0.01; // beats per minute
constexpr float steadySwing = 0.005f;
// The worker looks at tempo and swing at least this often (its longest wait).
constexpr int lookIntervalMs = 350;
} // namespace QuorvelRenderDebounce
