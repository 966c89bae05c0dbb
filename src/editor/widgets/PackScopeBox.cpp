/*
 * Replaces the combo box's own mouse, wheel, key and popup handling with two owner callbacks.
 */
#include "editor/widgets/PackScopeBox.h"

QuorvelPackScopeBox::~QuorvelPackScopeBox() = default;

// Acts on the press, not the release; with neither callback set, the press does nothing.
void QuorvelPackScopeBox::mouseDown (const juce::MouseEvent& e)
{
    if ((e.mods.isPopupMenu() || e.mods.isCommandDown()) && onContextClick)
        onContextClick();
    else if (onClick)
        onClick();
}

void QuorvelPackScopeBox::mouseDrag (const juce::MouseEvent&) {}
void QuorvelPackScopeBox::mouseUp (const juce::MouseEvent&) {}
void QuorvelPackScopeBox::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) {}
bool QuorvelPackScopeBox::keyPressed (const juce::KeyPress&) { return false; }
void QuorvelPackScopeBox::showPopup() {}
