/*
 * Chooses the fine-mode swap key on each press: the right button itself for right drags, Ctrl for
 * left drags.
 */
#include "FineTuneSlider.h"

void FineTuneSlider::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isLeftButtonDown() || e.mods.isRightButtonDown())
    {
        const auto swapKey = e.mods.isRightButtonDown() ? juce::ModifierKeys::rightButtonModifier
                                                        : juce::ModifierKeys::ctrlModifier;
        // Set before the base handler runs, so this same drag already uses these velocity
        // settings.
        setVelocityModeParameters (0.01, 0, 0.1, true, swapKey);
    }

    juce::Slider::mouseDown (e);
}
