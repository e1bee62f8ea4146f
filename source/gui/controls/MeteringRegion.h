#pragma once

#include "GRStrip.h"
#include "InputMeter.h"
#include "LoudnessPanel.h"

/** The editor's metering row: the input meter at the left, the gain-reduction strip in the middle
    and the loudness panel at the right, 8 px apart. */
class MeteringRegion : public juce::Component,
                       public PhosphorTheme::Listener
{
public:
    explicit MeteringRegion (PhosphorTheme& theme);
    ~MeteringRegion() override;

    PhosphorTheme& theme;
    InputMeter inputMeter;
    GRStrip grStrip;
    LoudnessPanel loudnessPanel;

    void paint (juce::Graphics&) override;
    void resized() override;
    void themeChanged() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MeteringRegion)
};
