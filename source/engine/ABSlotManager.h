#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Two in-memory snapshots of the whole state tree for A/B comparison, taken when the user
    switches slots or copies one to the other. Because a slot holds the whole tree, switching also
    switches the EXTRA entries. The slots are never saved: restoring a project or loading a preset
    changes the live state only. Message thread only. */
class ABSlotManager
{
public:
    /** Both slots start as copies of the state as it is now, slot A active, neither filled. */
    explicit ABSlotManager (juce::AudioProcessorValueTreeState& stateToUse);

    /** Stores the live state into the active slot, switches slots and loads the other one; a slot
        never stored into starts as a copy of the live state (so a first switch to B copies A). */
    void toggle();

    /** Stores the live state into the inactive slot (A→B while A is active, B→A while B is);
        the active slot and the live state stay as they are. */
    void copyToOther();

    /** True when the two slots are different trees and not equivalent (type, properties and
        children compared recursively). The slots are snapshots: moving a parameter changes the
        live state, not a slot, until the next toggle or copy stores it. */
    bool slotsDiffer() const;

    bool aActive() const noexcept { return isAActive; }
    bool aFilled() const noexcept { return isAFilled; }
    bool bFilled() const noexcept { return isBFilled; }

    const juce::ValueTree& getSlotA() const noexcept { return slotA; }
    const juce::ValueTree& getSlotB() const noexcept { return slotB; }

private:
    juce::ValueTree& activeSlot() noexcept { return isAActive ? slotA : slotB; }
    bool& activeFilled() noexcept { return isAActive ? isAFilled : isBFilled; }

    juce::AudioProcessorValueTreeState& state;
    juce::ValueTree slotA, slotB;
    bool isAActive = true;
    bool isAFilled = false, isBFilled = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ABSlotManager)
};
