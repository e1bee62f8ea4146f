/*
 * Wires each value field's Tab and Shift-Tab to open its neighbour by index.
 */
#include "ValueTabChain.h"

void ValueTabChain::addStop (EditableValueLabel* label)
{
    if (label == nullptr)
        return;

    const int i = (int) stops.size();
    stops.push_back (label);
    label->onTab = [this, i]
    { goTo (i + 1); };
    label->onShiftTab = [this, i]
    { goTo (i - 1); };
}

void ValueTabChain::goTo (int index)
{
    const int n = (int) stops.size();
    if (n == 0)
        return;

    // With three stops, Tab on the last asks for index 3, which wraps to 0, or does nothing
    // without wrap.
    if (index >= n || index < 0)
    {
        if (! wrap)
            return;
        index = index >= n ? 0 : n - 1;
    }

    stops[(size_t) index]->showEditor();
}
