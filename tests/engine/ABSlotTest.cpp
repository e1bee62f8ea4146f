/*
 * Tests the A/B slot manager through a processor harness. Both slots begin as equal but separate
 * copies of the state, with A active. Toggling stores the live state in the active slot and loads
 * the other; when B is still empty, it receives a copy of A. copyToOther fills the other slot
 * without touching the live state. Slots are not written into saved chunks. slotsDiffer compares
 * the stored snapshots, so it changes only when a toggle or copy writes one.
 */
#include <gtest/gtest.h>

#include "StateTestHelpers.h"

using namespace StateTestHelpers;

namespace
{
// Compares tree contents, not identity; separate storage is checked on its own with EXPECT_NE.
bool sameState (const juce::ValueTree& a, const juce::ValueTree& b)
{
    return a.isEquivalentTo (b);
}
}

TEST (ABSlots, StartAsCopiesOfTheStateWithANeitherFilled)
{
    auto p = ProcessorHarness::make();
    auto& ab = p->getABSlotManager();

    EXPECT_TRUE (ab.aActive());
    EXPECT_FALSE (ab.aFilled());
    EXPECT_FALSE (ab.bFilled());
    EXPECT_TRUE (sameState (ab.getSlotA(), ab.getSlotB()));
    EXPECT_NE (ab.getSlotA(), ab.getSlotB());   // two copies, not one shared tree
    EXPECT_FALSE (ab.slotsDiffer());
}

TEST (ABSlots, FirstPressCopiesAIntoBAndSecondPressReturnsExactly)
{
    auto p = ProcessorHarness::make();
    auto& ab = p->getABSlotManager();
    ProcessorHarness::setParameter (*p, ParameterIds::gain, 4.0f);
    ProcessorHarness::setParameter (*p, ParameterIds::energy, 20.0f);
    p->setExtraProperty ("Song A", ExtraIds::presetName);
    const auto live = p->getParameterTree().copyState();

    // B is empty, so this fills B with A's content and leaves the live values as they were.
    ab.toggle();
    EXPECT_FALSE (ab.aActive());
    EXPECT_TRUE (ab.aFilled());
    EXPECT_TRUE (ab.bFilled());
    EXPECT_TRUE (sameState (ab.getSlotA(), live));
    EXPECT_TRUE (sameState (ab.getSlotB(), live));
    EXPECT_TRUE (sameState (p->getParameterTree().copyState(), live));
    EXPECT_FALSE (ab.slotsDiffer());

    // edit B, then back to A: A exactly as it was, B keeps the edit
    ProcessorHarness::setParameter (*p, ParameterIds::gain, -2.0f);
    p->setExtraProperty ("Song B", ExtraIds::presetName);
    ab.toggle();

    EXPECT_TRUE (ab.aActive());
    EXPECT_TRUE (sameState (p->getParameterTree().copyState(), live));
    EXPECT_FLOAT_EQ (value (*p, ParameterIds::gain), 4.0f);
    // The mirrored parameter value must come back along with the tree value.
    EXPECT_FLOAT_EQ (p->getMirror (ParameterTable::gain), 4.0f);
    EXPECT_EQ (p->getExtraPropertyValue ("EXTRA", ExtraIds::presetName).toString(), "Song A");
    EXPECT_TRUE (ab.slotsDiffer());

    ab.toggle();
    EXPECT_FLOAT_EQ (value (*p, ParameterIds::gain), -2.0f);
    EXPECT_EQ (p->getExtraPropertyValue ("EXTRA", ExtraIds::presetName).toString(), "Song B");
}

TEST (ABSlots, CopyThenSwitchLoadsTheCopyAndSlotsAgreeUntilAMovedSettingIsStored)
{
    auto p = ProcessorHarness::make();
    auto& ab = p->getABSlotManager();
    ProcessorHarness::setParameter (*p, ParameterIds::composure, 80.0f);
    ProcessorHarness::setParameter (*p, ParameterIds::ceiling, -2.0f);

    // Fills B only; A stays active and unfilled.
    ab.copyToOther();   // A→B
    EXPECT_TRUE (ab.aActive());
    EXPECT_TRUE (ab.bFilled());
    EXPECT_FALSE (ab.aFilled());
    EXPECT_FLOAT_EQ (value (*p, ParameterIds::composure), 80.0f);   // the live state does not change

    ab.toggle();   // A/B
    EXPECT_FALSE (ab.aActive());
    EXPECT_FLOAT_EQ (value (*p, ParameterIds::composure), 80.0f);
    EXPECT_FLOAT_EQ (value (*p, ParameterIds::ceiling), -2.0f);
    EXPECT_FALSE (ab.slotsDiffer());

    // Moving a parameter changes the live state, not the snapshots...
    ProcessorHarness::setParameter (*p, ParameterIds::composure, 30.0f);
    EXPECT_FALSE (ab.slotsDiffer());

    // ...until the moved setting is stored into its slot by the next switch.
    ab.toggle();
    EXPECT_TRUE (ab.aActive());
    EXPECT_FLOAT_EQ (value (*p, ParameterIds::composure), 80.0f);
    EXPECT_TRUE (ab.slotsDiffer());
}

// Slot copies are taken with createCopy before the restore, so the comparison checks the slots
// themselves and not a shared tree. Restoring another processor's chunk must change the trim value
// but leave both slots and the active side as they were.
TEST (ABSlots, SlotsAreNotSavedAndRestoreChangesOnlyTheLiveState)
{
    auto p = ProcessorHarness::make();
    auto& ab = p->getABSlotManager();
    ab.toggle();
    ProcessorHarness::setParameter (*p, ParameterIds::trim, -5.0f);

    const auto chunk = save (*p);
    EXPECT_FALSE (xmlText (chunk).contains ("ABSlots"));

    const auto slotA = ab.getSlotA().createCopy();
    const auto slotB = ab.getSlotB().createCopy();
    auto other = ProcessorHarness::make();
    ProcessorHarness::setParameter (*other, ParameterIds::trim, 2.0f);
    restore (*p, save (*other));

    EXPECT_FLOAT_EQ (value (*p, ParameterIds::trim), 2.0f);
    EXPECT_FALSE (ab.aActive());
    EXPECT_TRUE (sameState (ab.getSlotA(), slotA));
    EXPECT_TRUE (sameState (ab.getSlotB(), slotB));
}
