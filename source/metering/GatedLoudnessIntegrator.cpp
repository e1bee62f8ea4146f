#include "GatedLoudnessIntegrator.h"

#include <algorithm>
#include <cmath>

#include "MeterMath.h"

void GatedLoudnessIntegrator::prepare (int listCapacity)
{
    capacity = std::max (0, listCapacity);
    list.reserve ((size_t) capacity);
    nextInBin.assign ((size_t) capacity, -1);
    chains.assign ((size_t) numBins, Chain {});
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
        std::fill (chains.begin(), chains.end(), Chain {});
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
    const int bin = binOf (meanSquare);

    if (list.size() < (size_t) capacity)
    {
        const int index = (int) list.size();
        list.push_back (meanSquare);   // within the reserved capacity: no allocation

        auto& chain = chains[(size_t) bin];
        nextInBin[(size_t) index] = chain.generation == generation ? chain.first : -1;
        chain = { index, generation };
    }

    sum += meanSquare;
    ++count;

    addToTree (bin, meanSquare);
}

float GatedLoudnessIntegrator::integratedLufs() const noexcept
{
    if (count == 0)
        return MeterMath::silenceDb;

    if (count > (long long) list.size())
        return integratedLufsFromBins();

    const double gateLu = 10.0 * std::log10 (sum / (double) count) - MeterMath::loudnessOffset - 10.0;
    if (gateLu <= (double) MeterMath::silenceDb)
        return MeterMath::meanSquareToLufs (sum / (double) count);   // every block passes the gate

    // binOf never decreases as the mean square grows, so every block of a bin above the gate's
    // bin is at or above the gate and every block of a bin below it is under it; only the
    // gate's own bin needs its blocks compared.
    const double threshold = MeterMath::lufsToMeanSquare (gateLu);
    const int gateBin = binOf (threshold);
    const auto above = sumsFrom (gateBin + 1);
    double gatedSum = above.sum;
    double n = above.count;

    const auto& chain = chains[(size_t) gateBin];
    for (int index = chain.generation == generation ? chain.first : -1; index >= 0; index = nextInBin[(size_t) index])
    {
        const double ms = list[(size_t) index];
        if (ms >= threshold)
        {
            gatedSum += ms;
            n += 1.0;
        }
    }

    return n > 0.0 ? MeterMath::meanSquareToLufs (gatedSum / n) : MeterMath::silenceDb;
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
