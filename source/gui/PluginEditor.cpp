#include "PluginEditor.h"

#include "engine/PluginProcessor.h"

PluginEditor::PluginEditor (PluginProcessor& p)
    : AudioProcessorEditor (p), processor (p)
{
    setSize (780, 577);
}

void PluginEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff0b0a06));
    g.setColour (juce::Colour (0xffffb000));
    g.setFont (18.0f);
    g.drawText (juce::String::fromUTF8 ("T73 Olvex \xc2\xb7 Stabilizing Limiter  ") + processor.versionString,
                getLocalBounds().removeFromTop (40), juce::Justification::centred);
}
