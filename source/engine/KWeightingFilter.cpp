#include "KWeightingFilter.h"

#include <cassert>
#include <cmath>

void KWeightingFilter::prepare (double sampleRate)
{
    assert (sampleRate > 0.0);

    {
        const double w0 = 10568.129191116848 / sampleRate;
        const double a = 1.2589254117941673;
        const double twoSqrtA = 2.244036908603927;
        const double alpha = std::sin (w0) / 1.4142;
        const double c = std::cos (w0);

        const double a0 = (a + 1.0) - (a - 1.0) * c + twoSqrtA * alpha;
        shelf.b0 = a * ((a + 1.0) + (a - 1.0) * c + twoSqrtA * alpha) / a0;
        shelf.b1 = -2.0 * a * ((a - 1.0) + (a + 1.0) * c) / a0;
        shelf.b2 = a * ((a + 1.0) + (a - 1.0) * c - twoSqrtA * alpha) / a0;
        shelf.a1 = 2.0 * ((a - 1.0) - (a + 1.0) * c) / a0;
        shelf.a2 = ((a + 1.0) - (a - 1.0) * c - twoSqrtA * alpha) / a0;
    }

    {
        const double w0 = 239.57785576275765 / sampleRate;
        const double alpha = std::sin (w0);
        const double c = std::cos (w0);
        const double a0 = 1.0 + alpha;
        highPass.b0 = (1.0 + c) / 2.0 / a0;
        highPass.b1 = -(1.0 + c) / a0;
        highPass.b2 = highPass.b0;
        highPass.a1 = -2.0 * c / a0;
        highPass.a2 = (1.0 - alpha) / a0;
    }

    reset();
}

void KWeightingFilter::reset() noexcept
{
    shelf.z1 = shelf.z2 = 0.0;
    highPass.z1 = highPass.z2 = 0.0;
}
