#pragma once

#include "dsp/KWeightingFilter.h"

#include <array>
#include <vector>

/** The sky reference: the programme's K-weighted loudness, smoothed by a one-pole whose time
    constant (skyTau, 0.3 to 3 s) adapts to how fast the level moves, plus a 50 ms unweighted
    mean square that tells silence apart. Runs at the base rate on the main channels.

    The skyhook aims at Lsky - Ceiling, so Lsky carries a +16 dB offset: a programme whose
    K-weighted loudness sits 16 LU under the ceiling asks for no sustained reduction. */
class SkyReference
{
public:
    static constexpr double minimumTau = 0.30000001192092896;   // 0.3f
    static constexpr double maximumTau = 3.0;
    static constexpr double defaultTau = 1.0;
    static constexpr double tauFallCoef = 0.09516258196404037;   // 1 - e^-0.1, per block
    static constexpr double tauRiseCoef = 0.024690087971667274;   // 1 - e^-0.025, per block
    static constexpr float silentLevel = -124.690994f;   // -140 - 0.691 + 16

    void prepare (double sampleRate, int numMainChannels);

    /** Clears every state; skyTau and its target return to 1 s. */
    void reset() noexcept;

    /** Starts the adaptation from the given time (clamped to 0.3 .. 3 s); ignored when it equals
        the current time to double precision. */
    void setSkyTau (double seconds) noexcept;

    /** Once per block: moves skyTau toward the time the level slope asks for. slopeLong is the
        skyhook's long level slope in dB/s, foresight the Foresight amount in [0, 1]. */
    void adaptSmoothingTime (double slopeLong, double foresight) noexcept;

    /** Runs the detector over n base-rate samples of the listed main channels (indices at or above
        numChannels are skipped), then updates the sky level and the silence flag. */
    void process (const double* const* channels, int numChannels, const int* mainChannels, int numMain, int n) noexcept;

    float getLevel() const noexcept { return skyLevel; }
    bool isSilent() const noexcept { return silent; }

    double getSkyTau() const noexcept { return skyTau; }
    double getSkyTauTarget() const noexcept { return skyTauTarget; }
    double getSkyCoef() const noexcept { return skyCoef; }
    double getSkyMeanSquare() const noexcept { return skyMeanSquare; }
    double getRawMeanSquare50() const noexcept { return rawMeanSquare50; }

private:
    void updateCoefficient() noexcept;
    void sumSquares (const double* const* channels, int numChannels, const int* mainChannels, int numMain,
                     int start, int length) noexcept;
    void updateLevelAndSilence() noexcept;

    // Per-sample sums over the main channels of the squared K-weighted and raw samples, for up
    // to scratchLength samples at a time.
    static constexpr int scratchLength = 256;
    std::array<double, scratchLength> weightedSquares {}, rawSquares {};

    double fs = 0.0;
    std::vector<KWeightingFilter> filters;   // one per main channel, in main-channel order
    double invMain = 0.0;
    double skyTau = defaultTau, skyTauTarget = defaultTau, skyCoef = 1.0;
    double skyMeanSquare = 0.0, rawMeanSquare50 = 0.0;
    double coef50 = 1.0;
    float skyLevel = silentLevel;
    bool silent = true;
};
