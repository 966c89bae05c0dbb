/*
 * Routes a key press through a fixed order of takers: text entry, the notice card, the mixer
 * toggle, an open mixer, and last the waveform commands in waveKey. Returning true marks the key
 * as used, and false leaves it for others. Most commands act on the selected row through the
 * editor's shared edit methods.
 */
#include "editor/PluginEditor.h"

// The window's keys: the waveform commands, the mixer toggle and dismissing
// the notice card. The editor listens to itself and its children; a key typed
// into a text box is never taken as a command.

bool QuorvelAudioProcessorEditor::keyPressed (const juce::KeyPress& key, juce::Component* origin)
{
    // A slider's text box reports the slider as the origin: look at the focus too.
    if (dynamic_cast<juce::TextEditor*> (origin) != nullptr
        || dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent()) != nullptr)
        return false;
    // Any key closes the card and is used up by it, so the same press can't also edit audio.
    if (notice.isVisible())
    {
        notice.dismiss();
        repaint();
        return true;
    }
    const auto mods = key.getModifiers();
    if (key.getKeyCode() == juce::KeyPress::tabKey && ! mods.isShiftDown() && ! mods.isAltDown()
        && ! mods.isCommandDown())
    {
        toggleMixer();
        return true;
    }
    // While the mixer shows, only Escape is taken. Other keys stop here, so they can't change the
    // waveform.
    if (mixer != nullptr && mixer->isVisible())
    {
        if (key.getKeyCode() != juce::KeyPress::escapeKey)
            return false;
        toggleMixer();
        return true;
    }
    return waveKey (key);
}

bool QuorvelAudioProcessorEditor::waveKey (const juce::KeyPress& key)
{
    using Edit = QuorvelAudioProcessor::WaveEditType;
    const auto mods = key.getModifiers();
    const int code = key.getKeyCode();
    // The key code is lowered so that a letter matches whether it arrives as upper or lower case.
    const auto letter = juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) code);
    const bool shift = mods.isShiftDown(), alt = mods.isAltDown(), cmd = mods.isCommandDown();
    const auto click = [] (juce::Button& b)
    {
        if (b.onClick)
            b.onClick();
    };

    if (cmd)
    {
        if (alt)
            return false;
        switch (letter)
        {
            case 'c': performWaveEdit (Edit::copy); return true;
            case 'd': performWaveEdit (Edit::duplicate); return true;
            case 'v': performWaveEdit (Edit::paste); return true;
            case 'x': performWaveEdit (Edit::cut); return true;
            case 'z':
                // With Shift the request goes to the processor's generation queue instead of the
                // trim and waveform history.
                if (shift)
                    processorRef.queueGeneration (QuorvelAudioProcessor::requestUndo);
                else
                    click (waveEditButtons[2]);
                return true;
            case 'y':
                if (shift)
                    processorRef.queueGeneration (QuorvelAudioProcessor::requestRedo);
                else
                    click (waveEditButtons[3]);
                return true;
            default: return false;
        }
    }
    if (alt)
    {
        if (code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey)
        {
            // nudgeLane counts sixteenths, so 4 is one beat. On a two-bar row, Alt+Right slides by
            // 4 / 32 = 0.125 of the loop.
            nudgeLane ((code == juce::KeyPress::leftKey ? -1 : 1) * (shift ? 1 : 4));
            return true;
        }
        if (letter == 's')
        {
            performWaveEdit (Edit::split);
            return true;
        }
        return false;
    }
    // Without a selection the key isn't claimed here.
    if ((code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey) && selectionValid())
    {
        performWaveEdit (Edit::remove);
        return true;
    }
    if ((code == juce::KeyPress::upKey || code == juce::KeyPress::downKey) && selectionValid())
    {
        changeSelectionGain ((code == juce::KeyPress::upKey ? 1.0f : -1.0f) * (shift ? 3.0f : 1.0f));
        return true;
    }
    // Shift is ruled out only now because the arrow keys above use it for larger steps.
    if (shift || cmd)
        return false;
    if (letter == 'n')
    {
        performWaveEdit (Edit::normalize);
        return true;
    }
    if (letter == 'r')
    {
        performWaveEdit (Edit::reverse);
        return true;
    }
    return false;
}
