#pragma once

#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "metering/ChannelMap.h"
#include "metering/LoudnessMeter.h"

/** Test programmes generated in code, and a small driver that runs them through a LoudnessMeter
    the way the processor does (block by block, on the output side). */
namespace MeterTestSignals
{
inline constexpr double pi = 3.14159265358979323846;

/** Planar multichannel signal. */
struct Signal
{
    int numChannels = 2;
    std::vector<std::vector<double>> data;

    explicit Signal (int channels) :
        numChannels (channels),
        data ((size_t) channels)
    {
    }
    size_t length() const { return data.empty() ? 0 : data[0].size(); }
};

/** One segment of a steady sine: amplitude in dBFS (peak) per channel (-inf = silent). */
struct Segment
{
    double seconds;
    std::vector<double> channelDb;
};

/** Appends sine segments of frequency hz at sample rate fs, phase continuous across segments. */
inline Signal sineProgramme (const std::vector<Segment>& segments, int numChannels, double fs, double hz = 1000.0)
{
    Signal s (numChannels);
    size_t t = 0;
    for (const auto& seg : segments)
    {
        const auto n = (size_t) std::llround (seg.seconds * fs);
        for (int ch = 0; ch < numChannels; ++ch)
        {
            const double db = seg.channelDb[(size_t) ch % seg.channelDb.size()];
            const double a = std::isfinite (db) ? std::pow (10.0, db / 20.0) : 0.0;
            for (size_t i = 0; i < n; ++i)
                s.data[(size_t) ch].push_back (a * std::sin (2.0 * pi * hz * (double) (t + i) / fs));
        }
        t += n;
    }
    return s;
}

/** Same level on every channel. */
inline Signal stereoTones (const std::vector<std::pair<double, double>>& secondsAndDb, double fs, double hz = 1000.0)
{
    std::vector<Segment> segs;
    for (const auto& [sec, db] : secondsAndDb)
        segs.push_back ({ sec, { db } });
    return sineProgramme (segs, 2, fs, hz);
}

inline ChannelMap stereoMap()
{
    return ChannelMap::fromPositions ({ ChannelMap::left, ChannelMap::right });
}

/** Runs the signal's samples [from, to) through the meter's output side in blocks. */
inline void feedOutput (LoudnessMeter& meter, const Signal& s, size_t from, size_t to, int blockSize = 512)
{
    std::array<const double*, 32> ptrs {};   // no allocation inside the feeding loop
    for (size_t pos = from; pos < to; pos += (size_t) blockSize)
    {
        const int n = (int) std::min ((size_t) blockSize, to - pos);
        for (int ch = 0; ch < s.numChannels; ++ch)
            ptrs[(size_t) ch] = s.data[(size_t) ch].data() + pos;
        meter.applyPendingResets();
        meter.processOutput (ptrs.data(), s.numChannels, n, true);
    }
}

inline void feedOutput (LoudnessMeter& meter, const Signal& s, int blockSize = 512)
{
    feedOutput (meter, s, 0, s.length(), blockSize);
}

/** Both sides at once (input = a, output = b). */
inline void feedBoth (LoudnessMeter& meter, const Signal& in, const Signal& out, int blockSize = 512)
{
    std::array<const double*, 32> pi_ {}, po {};
    const size_t total = std::min (in.length(), out.length());
    for (size_t pos = 0; pos < total; pos += (size_t) blockSize)
    {
        const int n = (int) std::min ((size_t) blockSize, total - pos);
        for (int ch = 0; ch < in.numChannels; ++ch)
            pi_[(size_t) ch] = in.data[(size_t) ch].data() + pos;
        for (int ch = 0; ch < out.numChannels; ++ch)
            po[(size_t) ch] = out.data[(size_t) ch].data() + pos;
        meter.applyPendingResets();
        meter.feedInput (pi_.data(), in.numChannels, n);
        meter.processOutput (po.data(), out.numChannels, n, true);
    }
}

/** Seeded white noise of the given RMS on every channel (independent per channel). */
inline Signal noise (int numChannels, size_t length, double rms, unsigned seed)
{
    Signal s (numChannels);
    std::mt19937 rng (seed);
    std::normal_distribution<double> dist (0.0, rms);
    for (auto& ch : s.data)
    {
        ch.resize (length);
        for (auto& v : ch)
            v = dist (rng);
    }
    return s;
}
}
