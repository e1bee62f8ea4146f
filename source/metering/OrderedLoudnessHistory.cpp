/*
 * Keeps gated short-term loudness values sorted as they arrive, in fixed-size chunks whose
 * sequence is listed in order. An insert shifts at most one chunk, and the loudness range is read
 * without sorting. prepare allocates everything up front, so clear and add never allocate. add
 * keeps a running sum of linear powers for the relative gate. loudnessRange finds the gate's rank
 * and interpolates percentiles across chunks.
 */
#include "OrderedLoudnessHistory.h"

#include <algorithm>
#include <cassert>
#include <cmath>

void OrderedLoudnessHistory::prepare (int newCapacity)
{
    // A negative capacity is treated as 0.
    capacity = std::max (0, newCapacity);

    // Chunks are at least half full once split, so this many always suffice.
    const int maxChunks = capacity / (chunkCapacity / 2) + 2;
    storage.assign ((size_t) maxChunks * chunkCapacity, 0.0f);
    chunkSizes.assign ((size_t) maxChunks, 0);
    order.assign ((size_t) maxChunks, 0);
    freeChunks.assign ((size_t) maxChunks, 0);
    clear();
}

void OrderedLoudnessHistory::clear() noexcept
{
    const auto maxChunks = (int) freeChunks.size();
    for (int c = 0; c < maxChunks; ++c)
        freeChunks[(size_t) c] = maxChunks - 1 - c;
    numFree = maxChunks;
    numChunks = 0;
    numValues = 0;
    power = 0.0;
}

void OrderedLoudnessHistory::add (float v) noexcept
{
    // !(v > gate) also rejects NaN. Values past capacity, or with no free chunk left, are dropped.
    if (! (v > absoluteGateLufs) || numValues >= capacity || numFree == 0)
        return;

    if (numChunks == 0)
    {
        order[0] = freeChunks[(size_t) --numFree];
        chunkSizes[(size_t) order[0]] = 0;
        numChunks = 1;
    }

    // The first chunk whose largest value is above v, or the last.
    int slot = 0;
    {
        // With one chunk the loop is not entered, so the last element of a still-empty first chunk
        // is never read. The comparison reads the chunk's last element, which is its largest
        // because each chunk is sorted.
        int lo = 0, hi = numChunks - 1;
        while (lo < hi)
        {
            const int mid = (lo + hi) / 2;
            const int c = order[(size_t) mid];
            if (storage[(size_t) c * chunkCapacity + (size_t) chunkSizes[(size_t) c] - 1] > v)
                hi = mid;
            else
                lo = mid + 1;
        }
        slot = lo;
    }

    int chunk = order[(size_t) slot];

    // If the target chunk is full and no chunk is free, v is dropped.
    if (chunkSizes[(size_t) chunk] == chunkCapacity)
    {
        if (numFree == 0)
            return;

        // Split: the upper half moves to a fresh chunk listed right after this one.
        const int fresh = freeChunks[(size_t) --numFree];
        constexpr int half = chunkCapacity / 2;
        float* from = storage.data() + (size_t) chunk * chunkCapacity;
        std::copy (from + half, from + chunkCapacity, storage.data() + (size_t) fresh * chunkCapacity);
        chunkSizes[(size_t) chunk] = half;
        chunkSizes[(size_t) fresh] = chunkCapacity - half;

        // Shifts the order entries after slot up by one, to list the fresh chunk right after the
        // split one.
        std::copy_backward (order.begin() + slot + 1, order.begin() + numChunks, order.begin() + numChunks + 1);
        order[(size_t) slot + 1] = fresh;
        ++numChunks;

        // v joins the upper half when it is at least that half's smallest value, which keeps the
        // order across both chunks.
        if (v >= from[half])
            chunk = fresh;
    }

    float* values = storage.data() + (size_t) chunk * chunkCapacity;
    int& size = chunkSizes[(size_t) chunk];
    // upper_bound places v after any equal values.
    float* at = std::upper_bound (values, values + size, v);
    std::copy_backward (at, values + size, values + size + 1);
    *at = v;
    ++size;
    ++numValues;
    // The sum is kept in linear power (10^(v/10)), matching the log taken in loudnessRange.
    power += std::pow (10.0, (double) v / 10.0);
}

float OrderedLoudnessHistory::valueAt (int k) const noexcept
{
    assert (k >= 0 && k < numValues);
    for (int slot = 0; slot < numChunks; ++slot)
    {
        const int c = order[(size_t) slot];
        if (k < chunkSizes[(size_t) c])
            return storage[(size_t) c * chunkCapacity + (size_t) k];
        // k becomes a rank within the remaining chunks; this walk is linear in the chunk count.
        k -= chunkSizes[(size_t) c];
    }
    return 0.0f;
}

int OrderedLoudnessHistory::rankOf (double level) const noexcept
{
    int before = 0;
    for (int slot = 0; slot < numChunks; ++slot)
    {
        const int c = order[(size_t) slot];
        const float* values = storage.data() + (size_t) c * chunkCapacity;
        const int size = chunkSizes[(size_t) c];

        // The first chunk whose largest value reaches level holds the boundary. The result counts
        // the values strictly below level.
        if ((double) values[size - 1] >= level)
            return before + (int) (std::lower_bound (values, values + size, level, [] (float v, double l)
                                                     { return (double) v < l; })
                                   - values);
        before += size;
    }
    return before;
}

float OrderedLoudnessHistory::loudnessRange() const noexcept
{
    if (numValues < 2)
        return 0.0f;

    // Relative gate 20 LU below the power mean: averaging in LU would let quiet passages pull
    // the gate down and count them in the range.
    const double relativeGate = 10.0 * std::log10 (power / (double) numValues) - 20.0;
    const int first = rankOf (relativeGate);
    const int n = numValues - first;
    if (n < 2)
        return 0.0f;

    const auto percentile = [this, first, n] (double fraction)
    {
        // Example: with n = 11, the 95th percentile falls at 9.5, halfway between gated ranks 9
        // and 10, and the 10th percentile falls exactly on rank 1.
        const double p = fraction * (double) (n - 1);
        const auto i = (int) std::floor (p);
        const double f = p - (double) i;
        const int next = std::min (i + 1, n - 1);
        return (double) valueAt (first + i) * (1.0 - f) + (double) valueAt (first + next) * f;
    };

    return (float) std::max (0.0, percentile (0.95) - percentile (0.10));
}
