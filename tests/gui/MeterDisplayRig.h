#pragma once

#include "gui/PhosphorTheme.h"
#include "support/GuiTestRig.h"

/** The meter displays' surroundings in a test: seams whose clock the test moves, and the theme
    with its fonts (green unless a test asks otherwise: its levels lie far apart, so painted levels
    can be told apart with a small tolerance). */
struct MeterDisplayRig
{
    MeterDisplayRig()
    {
        theme.loadEmbeddedTypefaces();
        theme.setType (PhosphorThemeType::P1Green);
    }

    juce::Colour level (float l) const { return theme.getColour (l); }

    GuiTestRig::FakeSeams seams;
    PhosphorTheme theme;
};
