/*
 * Holds two snapshots of the processor's whole state tree and swaps the live state between them;
 * toggle stores before switching, and copyToOther writes only the inactive slot.
 */
#include "ABSlotManager.h"

ABSlotManager::ABSlotManager (juce::AudioProcessorValueTreeState& stateToUse) :
    state (stateToUse),
    slotA (stateToUse.copyState()),
    slotB (stateToUse.copyState())
{
}

void ABSlotManager::toggle()
{
    activeSlot() = state.copyState();
    activeFilled() = true;

    isAActive = ! isAActive;

    if (! activeFilled())
    {
        activeSlot() = state.copyState();
        activeFilled() = true;
    }

    // A deep copy is loaded, so later changes to the live state do not alter the stored slot until
    // the next toggle or copy.
    state.replaceState (activeSlot().createCopy());
}

void ABSlotManager::copyToOther()
{
    auto snapshot = state.copyState();

    if (isAActive)
    {
        slotB = snapshot;
        isBFilled = true;
    }
    else
    {
        slotA = snapshot;
        isAFilled = true;
    }
}

bool ABSlotManager::slotsDiffer() const
{
    // The cheap identity test comes first, and the deep recursive comparison runs only for
    // distinct trees.
    return slotA != slotB && ! slotA.isEquivalentTo (slotB);
}
