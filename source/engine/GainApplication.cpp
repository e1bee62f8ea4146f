/*
 * Array loops over 8x samples: linkedPeak folds the magnitudes of a list of channels into one
 * array, reductionsToGains turns one or two dB reduction arrays into linear gains, and multiply
 * scales a channel by such gains. None keeps state between calls, and each writes all n entries of
 * its output.
 */
#include "GainApplication.h"

#include "dsp/FastMath.h"
#include "Reduction.h"
#include "dsp/InstructionSets.h"

#include <algorithm>
#include <cmath>

namespace GainApplication
{
OLVEX_VECTOR_CLONES
void linkedPeak (const double* const* channels, int numChannels, const int* list, int numListed,
                 double* out, int n) noexcept
{
    // The first listed channel writes its magnitudes, the others raise them.
    bool first = true;

    for (int k = 0; k < numListed; ++k)
    {
        if (list[k] >= numChannels)
            continue;

        const double* x = channels[list[k]];

        if (first)
        {
            for (int i = 0; i < n; ++i)
                out[i] = std::abs (x[i]);
            first = false;
            continue;
        }

        for (int i = 0; i < n; ++i)
        {
            const double a = std::abs (x[i]);
            out[i] = a > out[i] ? a : out[i];
        }
    }

    // When no listed index is below numChannels nothing was written, so out is zeroed rather than
    // left as it was.
    if (first)
        std::fill (out, out + n, 0.0);
}

OLVEX_VECTOR_CLONES
void reductionsToGains (const double* a, const double* b, double* gains, int n, bool mutes) noexcept
{
    if (b != nullptr)
    {
        // With a[i] = 4 and b[i] = 2 the sum of 6 dB gives a gain of about 0.501.
        for (int i = 0; i < n; ++i)
            gains[i] = FastMath::gainForReduction (a[i] + b[i]);
    }
    else
    {
        for (int i = 0; i < n; ++i)
            gains[i] = FastMath::gainForReduction (a[i]);
    }

    if (! mutes)
        return;

    // Each stage stays under 100 dB unless it mutes, so a sum at the mute mark means one did.
    for (int i = 0; i < n; ++i)
        if (a[i] + (b != nullptr ? b[i] : 0.0) >= Reduction::mutedDb)
            gains[i] = 0.0;
}

OLVEX_VECTOR_CLONES
void multiply (double* x, const double* gains, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        x[i] *= gains[i];
}
}
