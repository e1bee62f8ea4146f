#pragma once

#include "EditableValueLabel.h"

#include <vector>

/** Carries typing from one value field to the next with Tab and back with Shift-Tab, in the order
    the fields were added, wrapping round at the ends when wrap is set. The fields are not owned;
    the chain must outlive them or be rebuilt with them. */
class ValueTabChain
{
public:
    ValueTabChain() = default;

    /** Appends a field: its Tab goes to the field after it, its Shift-Tab to the one before. */
    void addStop (EditableValueLabel* label);

    /** Opens the field at the index (wrapping or ignoring an index outside the chain). */
    void goTo (int index);

    const std::vector<EditableValueLabel*>& getStops() const noexcept { return stops; }

    bool wrap = true;

private:
    std::vector<EditableValueLabel*> stops;

    // The fields' callbacks point at this chain.
    JUCE_DECLARE_NON_COPYABLE (ValueTabChain)
};
