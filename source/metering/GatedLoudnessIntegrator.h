#pragma once

#include <vector>

/** Integrated loudness of a side (the relative-gated mean of its 400 ms mean squares above the
    absolute gate), exact for any length in constant memory.

    Every block goes into a histogram of 0.001 LU bins (-70 to +30 LUFS; louder blocks share the
    top bin) holding the count and the sum of the mean squares of each bin, kept as a Fenwick
    tree so that the sums above any level cost a logarithm of the bin count. The first
    listCapacity gated blocks are also kept in a list, chained bin by bin. While the list holds
    every block, the integrated value is exact, as the gate asks: the blocks of the bins above
    the gate's bin come from the tree, and those of the gate's own bin are compared with the
    gate one by one, so a reading costs a few dozen steps however long the list. Past the list's
    capacity (one hour of 100 ms steps) the gate's bin is split in proportion to where the gate
    lies in it. With bins of a thousandth of a LU that leaves the result well within 0.001 LU of
    the exact computation even for programme spread evenly over 40 LU. The overall mean that
    places the gate is a running sum, exact at any length.

    Storage (about 3.2 MB) is sized in prepare(); add(), integratedLufs() and clear() never
    allocate, and clear() costs nothing however full the histogram is: every tree node and bin
    chain carries the generation it was written in, and one of an older generation reads as
    empty. */
class GatedLoudnessIntegrator
{
public:
    static constexpr double binWidthLu = 0.001;
    static constexpr double lowestLufs = -70.0;
    static constexpr int numBins = 100000;   // up to +30 LUFS

    void prepare (int listCapacity);
    void clear() noexcept;

    /** A gated 400 ms mean square (its loudness above the absolute gate). */
    void add (double meanSquare) noexcept;

    long long getCount() const noexcept { return count; }

    /** The integrated loudness in LUFS, -140 when nothing is gated or the gated mean is silence. */
    float integratedLufs() const noexcept;

    /** The same from the histogram alone, whatever the count: for tests. */
    float integratedLufsFromBins() const noexcept;

private:
    int binOf (double meanSquare) const noexcept;
    struct Node
    {
        double sum = 0.0, count = 0.0;
        unsigned generation = 0;
    };
    struct Sums
    {
        double sum = 0.0, count = 0.0;
    };

    void addToTree (int bin, double meanSquare) noexcept;
    /** The sums over bins at and above `bin`. */
    Sums sumsFrom (int bin) const noexcept;

    int capacity = 0;
    std::vector<double> list;
    struct Chain
    {
        int first = -1;   // the latest listed block of the bin; older ones follow nextInBin
        unsigned generation = 0;
    };
    std::vector<Chain> chains;   // per bin
    std::vector<int> nextInBin;   // per listed block, -1 at a chain's end
    double sum = 0.0;
    long long count = 0;

    std::vector<Node> tree;   // Fenwick tree over the bins, top bin first (index 1)
    unsigned generation = 1;
};
