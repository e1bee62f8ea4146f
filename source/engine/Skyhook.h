#pragma once

#include "Reduction.h"
#include "SkyhookSuspension.h"

#include <vector>

/** The skyhook stage: sustained gain reduction that keeps the programme's loudness under the
    ceiling without pumping.

    Per 8x sample a peak follower tracks the linked pre-grip envelope, and its level slopes are
    measured over 0.05 ms and 5 ms. Once per millisecond a control tick forms the target (sky
    level over the ceiling, plus the Foresight anticipation of rising slopes and the Energy
    wobble) and moves the suspension; between ticks the applied reduction ramps linearly from
    the previous to the new position.

    A block runs in two passes: the follower (a FollowerRun the caller's loop keeps in registers,
    so it can share a loop with the grip stage), then runControl() for the ticks and the ramp. */
class Skyhook
{
public:
    /** Everything a block's control ticks read besides the envelope. */
    struct BlockInputs
    {
        float skyLevel = 0.0f;   // Lsky
        bool silent = true;
        float ceilingDb = -1.0f;
        double foresight = 0.0;   // F in [0, 1]
        float gripBlockMax = 0.0f;   // h, the grip stage's largest reduction of this block
        double currentSampleRate = 0.0;   // the host's base rate, for the wobble clock
    };

    struct FollowerRun
    {
        double follower, attack, release;
        double attackKeep, releaseKeep;   // 1 - attack, 1 - release
        double* ring;
        unsigned mask, index;

        void step (double envelope) noexcept
        {
            // f + (e - f) c, arranged as f (1 - c) + e c so the recursion waits on one multiply-add.
            if (envelope > follower)
                follower = follower * attackKeep + envelope * attack;
            else
                follower = follower * releaseKeep + envelope * release;

            ring[index] = follower;
            index = (index + 1) & mask;
        }
    };

    /** maximumBlockSize in base-rate samples: the ring keeps a whole 8x block besides the lag. */
    void prepare (double sampleRate, int maximumBlockSize);
    void reset() noexcept;

    /** Composure c and Energy E in [0, 1], once per block. */
    void setCharacter (float composure, float energy) noexcept;

    FollowerRun beginFollowing() noexcept;
    void endFollowing (FollowerRun run) noexcept;

    /** After the follower has run over the block's n 8x samples: the control ticks and the
        reduction to apply per sample in dB (0 where none, Reduction::mutedDb where muted). */
    Reduction::Summary runControl (double* reductionDb, int n, const BlockInputs& in) noexcept;

    /** Level in dB of a follower value: 20 log10, not below -140, -140 at or under 1e-12. */
    static double levelOf (double follower) noexcept;

    const SkyhookSuspension& getSuspension() const noexcept { return suspension; }
    double getFollower() const noexcept { return follower; }
    double getSlopeShort() const noexcept { return slopeShort; }
    double getSlopeLong() const noexcept { return slopeLong; }
    double getWobblePhase() const noexcept { return wobblePhase; }
    float getWobbleAmp() const noexcept { return wobbleAmp; }
    float getWobbleDepth() const noexcept { return wobbleDepth; }
    int getControlCounter() const noexcept { return controlCounter; }
    int getControlPeriod() const noexcept { return controlPeriod; }
    int getLagShort() const noexcept { return lagShort; }
    int getLagLong() const noexcept { return lagLong; }

private:
    void updateSlopes (unsigned newest) noexcept;
    void controlTick (const BlockInputs& in) noexcept;
    void writeRamp (double* out, int counter, int length, Reduction::Summary& summary) const noexcept;

    double fs = 0.0, fs8 = 0.0;
    double followerAttack = 0.0, followerRelease = 0.0;
    int lagShort = 1, lagLong = 2;
    int controlPeriod = 8;
    std::vector<double> rampFraction;   // k / controlPeriod for k = 0 .. controlPeriod

    // Follower values (linear) of the last lagLong + one block of 8x samples, so the ticks of a
    // block can look back from any of its samples. Their dB levels are taken only where a slope
    // is read; a zero entry reads -140 dB, the level of an empty history.
    std::vector<double> ring;
    unsigned mask = 0;
    unsigned blockStart = 0, writeIndex = 0;

    double follower = 0.0;
    double slopeShort = 0.0, slopeLong = 0.0;
    int controlCounter = 0;
    double wobblePhase = 0.0;
    float wobbleAmp = 0.05f, wobbleDepth = 0.0f;
    SkyhookSuspension suspension;
};
