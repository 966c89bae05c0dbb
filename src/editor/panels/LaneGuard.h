#pragma once

// Keeps a panel's sends on the lane its copy was read from. A panel shows a copy
// of one lane's record and sends edits of that copy; when the selected lane
// changes under it (a row selection, a row-order change from elsewhere) before
// the next refresh, or during a gesture (a press to its release, a knob drag),
// an edit would write the old lane's values into another lane. The guard then
// refuses the send and marks the copy stale, so the next refresh reads the new
// lane whole.
//
// Threads: message thread only.

class QuorvelLaneGuard
{
public:
    /** Notes the lane a gesture starts on. */
    void begin (int lane) noexcept
    {
        active = true;
        gestureLane = lane;
    }

    void end() noexcept { active = false; }

    /** `lane` (the selected lane now) when it may take a send: it is the lane the
        copy came from (`shownLane`) and, during a gesture, the lane the gesture
        started on. Otherwise -1, and `shownLane` becomes -1. */
    int check (int lane, int& shownLane) const noexcept
    {
        if (lane >= 0 && lane == shownLane && (! active || lane == gestureLane))
            return lane;
        shownLane = -1;
        return -1;
    }

private:
    bool active = false;
    int gestureLane = -1;
};
