#pragma once

#include "ChannelMap.h"

/** Folds an immersive layout down to a 5.1 bed for measurement.

    out receives six channels, in the order L, R, C, LFE, Ls, Rs; all six are cleared first.
    Side and rear surrounds feed Ls/Rs only when the layout has no plain surround pair; tops and
    wides are spread with fixed gains (0.7071 for front, rear and wide, 0.5 to each of the two
    neighbours for top sides). Positions the layout lacks, or whose channel index is not below
    numInputChannels, contribute nothing. */
void foldDownTo51 (const ChannelMap& map, const double* const* in, int numInputChannels,
                   double* const* out, int numSamples) noexcept;
