/*
 * Climbs from the component to its topmost parent, giving up at the first invisible one, then
 * checks whether that parent's window is minimised, reusing a recent answer for the same window.
 */
#include "editor/widgets/OnScreen.h"

bool quorvelShowing (const juce::Component& component)
{
    const juce::Component* top = &component;
    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
    {
        if (! c->isVisible())
            return false;
        top = c;
    }
    auto* peer = top->getPeer();
    if (peer == nullptr)
        return false;

    struct Asked
    {
        const juce::ComponentPeer* peer = nullptr;
        juce::uint32 atMs = 0;
        bool minimised = false;
    };
    static Asked last; // one window shows the editor's widgets: one answer kept
    const auto now = juce::Time::getMillisecondCounter();
    // Unsigned subtraction keeps the age right when the millisecond counter wraps round to 0.
    if (last.peer != peer || now - last.atMs >= minimisedAskMs)
        last = { peer, now, peer->isMinimised() };
    return ! last.minimised;
}
