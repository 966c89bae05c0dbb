#pragma once

// The still pictures of the overlays the timer repaints on every tick: the
// logo at each step of its pulse, each row's peak pill and the master meter.
// Each is drawn into an image once for what it shows (QuorvelStillPicture keys
// it) and blitted at a whole pixel, so a tick that changed none of them draws
// no path, gradient or transformed image for them.
//
// Message thread only.

#include "editor/widgets/StillPicture.h"

#include <array>
#include <vector>

struct QuorvelOverlayPictures
{
    /** The logo, one picture per step of its pulse (Overlays.h `logoPulseSteps`). */
    std::vector<QuorvelStillPicture> logo;
    std::array<QuorvelStillPicture, 9> pills;
    QuorvelStillPicture meter;
};
