// Placeholder: hard clip until the soft-knee clipper lands.
#include "CeilingClipper.h"

#include <cmath>

namespace CeilingClipper
{
double reductionDb (double levelDb, double ceilingDb) noexcept { return levelDb > ceilingDb ? levelDb - ceilingDb : 0.0; }

void process (double* const* channels, int numChannels, int numSamples, double ceilingDb) noexcept
{
    const double limit = std::pow (10.0, ceilingDb / 20.0);
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < numSamples; ++i)
            channels[ch][i] = std::fmax (-limit, std::fmin (limit, channels[ch][i]));
}
}
