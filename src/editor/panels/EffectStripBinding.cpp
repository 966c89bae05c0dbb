#include "editor/PluginEditor.h"

// The effect strip's and effect panel's callbacks: switching an effect of the
// selected lane opens its panel, a click on a row's right part opens or closes
// the panel on that effect, and the panel's X hides it and clears the outline.

void QuorvelAudioProcessorEditor::configureEffectStrip()
{
    fxStrip.onToggle = [this] (int effect)
    {
        const int lane = uiToEngineLane (selectedRow);
        auto record = processorRef.getChannelFx (lane, effect);
        record.on = ! record.on;
        processorRef.setChannelFx (lane, effect, record);
        fxStrip.refresh();
        fxPanel.refresh();
        if (record.on && fxStrip.onOpen && (! fxPanel.isVisible() || fxPanel.effect != effect))
            fxStrip.onOpen (effect);
    };

    fxStrip.onOpen = [this] (int effect)
    {
        if (fxPanel.isVisible() && fxPanel.effect == effect)
        {
            if (fxPanel.onClose)
                fxPanel.onClose();
            return;
        }
        fxPanel.setVisible (true);
        fxPanel.setEffect (effect);
        placeFxPanel();
        fxPanel.toFront (false);
        fxStrip.toFront (false);
        if (effect != fxStrip.selectedEffect)
        {
            fxStrip.selectedEffect = effect;
            fxStrip.repaint();
        }
    };

    fxPanel.onClose = [this]
    {
        fxPanel.setVisible (false);
        if (fxStrip.selectedEffect >= 0)
        {
            fxStrip.selectedEffect = -1;
            fxStrip.repaint();
        }
    };
}
