#include "GatedLoudnessIntegrator.h"

#include <algorithm>
#include <cmath>

#include "MeterMath.h"

void GatedLoudnessIntegrator::prepare (int listCapacity)
{
    capacity = std::max (0, listCapacity);
    list.reserve ((size_t) capacity);
    tree.assign ((size_t) numBins + 1, Node {});
    generation = 1;
    clear();
}

void GatedLoudnessIntegrator::clear() noexcept
{
    list.clear();   // keeps the reserved capacity
    sum = 0.0;
    count = 0;

    // A new generation empties every node at once; only when the counter wraps (after four
    // billion clears) are the nodes wiped one by one.
    if (++generation == 0)
    {
        std::fill (tree.begin(), tree.end(), Node {});
        generation = 1;
    }
}

int GatedLoudnessIntegrator::binOf (double meanSquare) const noexcept
{
    const double lufs = 10.0 * std::log10 (meanSquare) - MeterMath::loudnessOffset;
    const double position = std::floor ((lufs - lowestLufs) / binWidthLu);
    return (int) std::clamp (position, 0.0, (double) (numBins - 1));
}

void GatedLoudnessIntegrator::addToTree (int bin, double meanSquare) noexcept
{
    // Index 1 is the top bin, so a prefix is "this bin and everything louder".
    for (int i = numBins - bin; i <= numBins; i += i & -i)
    {
        auto& node = tree[(size_t) i];
        if (node.generation != generation)
            node = { 0.0, 0.0, generation };
        node.sum += meanSquare;
        node.count += 1.0;
    }
}

GatedLoudnessIntegrator::Sums GatedLoudnessIntegrator::sumsFrom (int bin) const noexcept
{
    Sums s;
    for (int i = numBins - bin; i > 0; i -= i & -i)
    {
        const auto& node = tree[(size_t) i];
        if (node.generation == generation)
        {
            s.sum += node.sum;
            s.count += node.count;
        }
    }
    return s;
}

void GatedLoudnessIntegrator::add (double meanSquare) noexcept
{
    if (list.size() < (size_t) capacity)
        list.push_back (meanSquare);   // within the reserved capacity: no allocation

    sum += meanSquare;
    ++count;

    addToTree (binOf (meanSquare), meanSquare);
}

float GatedLoudnessIntegrator::integratedLufs() const noexcept
{
    if (count == 0)
        return MeterMath::silenceDb;

    if (count > (long long) list.size())
        return integratedLufsFromBins();

    const double gateLu = 10.0 * std::log10 (sum / (double) count) - MeterMath::loudnessOffset - 10.0;
    const double threshold = gateLu <= (double) MeterMath::silenceDb ? 0.0 : MeterMath::lufsToMeanSquare (gateLu);

    double gatedSum = 0.0;
    int n = 0;
    for (const double ms : list)
    {
        if (ms >= threshold)
        {
            gatedSum += ms;
            ++n;
        }
    }

    return n > 0 ? MeterMath::meanSquareToLufs (gatedSum / n) : MeterMath::silenceDb;
}

float GatedLoudnessIntegrator::integratedLufsFromBins() const noexcept
{
    if (count == 0)
        return MeterMath::silenceDb;

    const double gateLu = 10.0 * std::log10 (sum / (double) count) - MeterMath::loudnessOffset - 10.0;
    const double position = (gateLu - lowestLufs) / binWidthLu;

    double gatedSum = 0.0, gatedCount = 0.0;
    if (position <= 0.0)
    {
        // Every gated block lies above the absolute gate, so above this relative gate too.
        const auto all = sumsFrom (0);
        gatedSum = all.sum;
        gatedCount = all.count;
    }
    else
    {
        const int bin = (int) std::min (std::floor (position), (double) (numBins - 1));
        const double above = std::clamp ((double) (bin + 1) - position, 0.0, 1.0);

        const auto fromAbove = sumsFrom (bin + 1);   // nothing above the top bin
        const auto fromBin = sumsFrom (bin);

        gatedSum = fromAbove.sum + above * (fromBin.sum - fromAbove.sum);
        gatedCount = fromAbove.count + above * (fromBin.count - fromAbove.count);
    }

    return gatedCount > 0.0 ? MeterMath::meanSquareToLufs (gatedSum / gatedCount) : MeterMath::silenceDb;
}
