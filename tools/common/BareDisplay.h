#pragma once

// Windows on a display without a window manager, as under xvfb-run.
//
// Threads: the main thread, before JUCE starts.

namespace lumbrant::snapshot
{
/** Call before JUCE starts. On an X display without a window manager (a bare
    Xvfb, as under xvfb-run) the window-manager atoms the framework looks up
    when it starts do not exist yet; it then names atom 0 in its first window's
    properties, which the display refuses with a fatal error. This interns
    them first, on a connection of its own kept open for the process's life
    (the server would forget them when its last client left). Does nothing
    without a display. */
void prepareBareDisplay();
} // namespace lumbrant::snapshot
