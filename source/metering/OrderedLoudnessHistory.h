#pragma once

#include <vector>

/** The short-term loudness values of the loudness range, kept in ascending order as they arrive,
    so the range is read without copying or sorting anything.

    Only values above the absolute gate (-70 LUFS) are kept; the power sum that places the
    relative gate is added up in arrival order, exactly as a pass over the history would. The
    values live in chunks of at most chunkCapacity, each sorted, listed in order: adding a value
    moves at most one chunk's values (and splits a full chunk in two), and finding the relative
    gate and the two percentiles walks the short list of chunk sizes. Every structure is sized
    for `capacity` values in prepare(); nothing here allocates afterwards. */
class OrderedLoudnessHistory
{
public:
    static constexpr float absoluteGateLufs = -70.0f;
    static constexpr int chunkCapacity = 256;

    void prepare (int capacity);
    void clear() noexcept;

    /** Takes a short-term value (LUFS); values at or under the absolute gate only count as
        history, not as range material. */
    void add (float shortTermLufs) noexcept;

    /** The spread between the 10th and 95th percentiles (interpolated) of the values at or above
        the relative gate, 20 LU under their power mean; 0 with fewer than two values. */
    float loudnessRange() const noexcept;

    int size() const noexcept { return numValues; }

    /** The k-th smallest kept value. */
    float valueAt (int k) const noexcept;

private:
    /** Index of the first kept value v with (double) v >= level. */
    int rankOf (double level) const noexcept;

    int capacity = 0;
    std::vector<float> storage;   // chunk c at storage[c * chunkCapacity]
    std::vector<int> chunkSizes;   // per chunk
    std::vector<int> order;   // chunk indices, ascending values
    std::vector<int> freeChunks;
    int numChunks = 0;   // entries used in `order`
    int numFree = 0;
    int numValues = 0;
    double power = 0.0;   // sum of 10^(v / 10) over the kept values
};
