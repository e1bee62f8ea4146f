#pragma once

#include <vector>

/** Integrated loudness of a side (the relative-gated mean of its 400 ms mean squares above the
    absolute gate), exact for any length in constant memory.

    The first listCapacity gated blocks are kept in a list and the integrated value is computed
    from it exactly, as the gate asks. Every block also goes into a histogram of 0.01 LU bins
    (-70 to +30 LUFS; louder blocks share the top bin) holding the count and the sum of the mean
    squares of each bin, kept as a Fenwick tree so that the sums above any level cost a logarithm
    of the bin count. Past the list's capacity (one hour of 100 ms steps) the value comes from
    the histogram: the sums above the relative gate are exact except in the one bin the gate
    falls into, which is split in proportion to where the gate lies in it. With bins of a
    thousandth of a LU that leaves the result well within 0.001 LU of the exact computation even
    for programme spread evenly over 40 LU. The overall mean that places the gate is a running
    sum, exact at any length.

    Storage (about 2.4 MB) is sized in prepare(); add(), integratedLufs() and clear() never
    allocate, and clear() costs nothing however full the histogram is: every tree node carries
    the generation it was written in, and a node of an older generation reads as empty. */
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
    double sum = 0.0;
    long long count = 0;

    std::vector<Node> tree;   // Fenwick tree over the bins, top bin first (index 1)
    unsigned generation = 1;
};
