/*
 * Models the limiter in plain per-sample code, for comparison with the fast engine. prepare
 * derives every coefficient from the sample rate and the main channel list, and reset clears the
 * running state. Each block needs processBase first, then processOversampled on the 8x version of
 * that block: processBase applies Gain, adapts the sky time and leaves Lsky, silent and the
 * control values for the 8x stage. The 8x stage applies grip and the skyhook and fills readings.
 * Its slopeLong is read by the next processBase, so one block's slope sets the next block's sky
 * time.
 */
#pragma once

#include "dsp/KWeightingFilter.h"
#include "engine/StabilizerEngine.h"

#include <algorithm>
#include <cmath>
#include <vector>

/** The limiter engine written out plainly: every stage one sample at a time, each rule as it
    reads, std::log10 and std::pow wherever a level or a gain is named, a ring of dB levels of the
    stated size. The fast engine reorganises all of this (linear-domain comparisons, lazy dB
    levels, vectorised exp and log, one combined gain) and must agree with it. */
class ReferenceEngine
{
public:
    void prepare (double sampleRate, int maximumBlockSize, const std::vector<int>& mains)
    {
        fs = sampleRate;
        // Every time constant of the 8x stage is counted in 8x samples.
        fs8 = 8.0 * fs;
        mainChannels = mains;
        kw.assign (mains.size(), KWeightingFilter {});
        for (auto& f : kw)
            f.prepare (fs);
        // Zero when there are no mains, so no division by zero.
        invMain = mains.empty() ? 0.0 : 1.0 / (double) mains.size();
        c50 = 1.0 - std::exp (-1.0 / (0.05 * fs));
        // A 10 us attack at 8x: at 48 kHz that is 3.84 samples, giving a pole of about 0.77.
        gripAttackPole = std::exp (-1.0 / (fs8 * 0.00001));
        followerAttack = 1.0 - std::exp (-1.0 / (0.0001 * fs8));
        followerRelease = 1.0 - std::exp (-1.0 / (0.005 * fs8));
        // At 48 kHz: lagShort = round(0.00005 * 384000) = 19 and lagLong = 1920 samples; lagLong
        // is kept above lagShort.
        lagShort = std::max (1, (int) std::round (0.00005 * fs8));
        lagLong = std::max (lagShort + 1, (int) std::round (0.005 * fs8));
        // The smallest power of two above lagLong (2048 for 1920), so indices wrap with & mask.
        size_t size = 1;
        while (size <= (size_t) lagLong)
            size <<= 1;
        slopeRing.assign (size, -140.0);
        mask = (unsigned) size - 1;
        // One control tick per millisecond of 8x samples: 8 * 48 = 384 at 48 kHz.
        controlPeriod = 8 * std::max (1, (int) std::round (fs / 1000.0));
        // 80 ms in base samples (3840 at 48 kHz), counted down by each block's length.
        gripActiveReload = std::max (1, (int) std::round (0.08 * fs));
        // Sized once for the largest 8x block, so processing never resizes it.
        env.assign ((size_t) maximumBlockSize * 8, 0.0);
        reset();
    }

    void reset()
    {
        for (auto& f : kw)
            f.reset();
        skyTau = skyTauTarget = 1.0;
        skyCoef = 1.0 - std::exp (-1.0 / (fs * skyTau));
        skyMeanSquare = rawMeanSquare50 = 0.0;
        gripGr = 0.0;
        gripBlockMax = 0.0f;
        follower = 0.0;
        std::fill (slopeRing.begin(), slopeRing.end(), -140.0);
        w = 0;
        slopeShort = slopeLong = 0.0;
        controlCounter = 0;
        skyX = skyV = 0.0f;
        slewing = false;
        slewStart = slewEnd = 0.0f;
        slewCount = 0;
        skyPrev = skyNow = 0.0f;
        wobblePhase = 0.0;
        gripActiveHold = 0;
        // A negative value means no sky time is waiting.
        pendingTau = -1.0;
    }

    // Taken over at the start of the next processBase; reset drops it.
    void setSkyTau (double seconds) { pendingTau = seconds; }

    /** Gain, the sky reference time and the sky reference detector, on the base-rate block. */
    void processBase (double* const* ch, int numCh, int n, const StabilizerEngine::Controls& c)
    {
        // The request is clamped to 0.3..3 s; the coefficient is recomputed only if it differs
        // beyond double rounding. The target is set too, so the adaptation below starts from the
        // request.
        if (pendingTau >= 0.0)
        {
            const double v = std::clamp (pendingTau, 0.3, 3.0);
            if (std::abs (v - skyTau) > 2.220446049250313e-16 * std::max (std::abs (v), std::abs (skyTau)))
            {
                skyTau = skyTauTarget = v;
                skyCoef = 1.0 - std::exp (-1.0 / (fs * skyTau));
            }
            pendingTau = -1.0;
        }

        G = c.gainDb;
        C = c.ceilingDb;
        // Grip is scaled but not clamped; the other three are clamped to 0..1.
        g = c.grip / 100.0;
        comp = std::clamp (c.composure / 100.0, 0.0, 1.0);
        E = std::clamp (c.energy / 100.0, 0.0, 1.0);
        F = std::clamp (c.foresight / 100.0, 0.0, 1.0);

        // Gain.
        const double gain = G <= -100.0 ? 0.0 : std::pow (10.0, G / 20.0);
        // Gains within 1e-6 of unity leave the samples untouched.
        if (std::abs (gain - 1.0) > 0.000001)
            for (int k = 0; k < numCh; ++k)
                for (int i = 0; i < n; ++i)
                    ch[k][i] *= gain;

        // The sky reference time, adapted to the long slope by Foresight.
        float a = 1.0f / std::max (std::abs ((float) slopeLong) / 40.0f, 0.25f);
        a = std::clamp (a, 0.30000001192092896f, 3.0f);
        skyTauTarget = 1.0 + F * ((double) a - 1.0);
        // Moves once per block by 1 - e^-0.1 of the gap when falling and 1 - e^-0.025 when rising.
        skyTau += (skyTauTarget - skyTau) * (skyTau > skyTauTarget ? 0.09516258196404037 : 0.024690087971667274);
        skyTau = std::clamp (skyTau, 0.30000001192092896, 3.0);
        skyCoef = 1.0 - std::exp (-1.0 / (fs * skyTau));

        // The sky reference: K-weighted and raw mean squares of the main channels.
        if (! mainChannels.empty())
        {
            for (int i = 0; i < n; ++i)
            {
                double weighted = 0.0, raw = 0.0;
                for (size_t k = 0; k < mainChannels.size(); ++k)
                {
                    // A main beyond numCh is skipped and its filter is not advanced.
                    if (mainChannels[k] >= numCh)
                        continue;
                    const double x = ch[mainChannels[k]][i];
                    const double y = kw[k].processSample (x);
                    weighted += y * y;
                    raw += x * x;
                }
                weighted *= invMain;
                raw *= invMain;
                // The K-weighted mean square follows the sky time; the raw one has a fixed 50 ms.
                skyMeanSquare += skyCoef * (weighted - skyMeanSquare);
                rawMeanSquare50 += c50 * (raw - rawMeanSquare50);
            }
        }

        // LUFS (10 log10 - 0.691) plus 16 dB. The floor equals that formula for a -140 dB mean
        // square.
        Lsky = skyMeanSquare <= 1.0e-20 ? -124.690994f : (float) (10.0 * std::log10 (skyMeanSquare) - 0.691) + 16.0f;
        // Silent once the 50 ms raw mean square is at or below -60 dB.
        silent = rawMeanSquare50 <= 1.0e-20 || 10.0 * std::log10 (rawMeanSquare50) < -60.0;
    }

    /** Grip and skyhook and the readings after them, on the 8x block (8n samples per channel). */
    void processOversampled (double* const* up, int numCh, int n, double hostRate)
    {
        const int n8 = 8 * n;

        // 10a.
        for (int i = 0; i < n8; ++i)
        {
            // The loudest main at each 8x sample drives the skyhook's follower.
            env[(size_t) i] = 0.0;
            for (int m : mainChannels)
                if (m < numCh)
                    env[(size_t) i] = std::max (env[(size_t) i], std::abs (up[m][i]));
        }

        // 10b.
        const double T = C - 6.0 * g;
        const double W = 6.0 * (0.8 - 0.6 * g);
        const double r = std::exp (-1.0 / ((50.0 - 45.0 * g) * 0.001 * fs8));
        // Only the first 16 mains are gripped and linked.
        const size_t gripSetSize = std::min<size_t> (16, mainChannels.size());

        for (int i = 0; i < n8; ++i)
        {
            double peak = 0.0;
            for (size_t k = 0; k < gripSetSize; ++k)
                if (mainChannels[k] < numCh)
                    peak = std::max (peak, std::abs (up[mainChannels[k]][i]));

            const double level = peak <= 1.0e-20 ? -150.0 : std::max (-150.0, 20.0 * std::log10 (peak));
            double gr;
            // A quadratic knee that meets both straight parts. At T + W/2 it gives W/2, which
            // equals level - T. With C = -1 and grip 0, level -2.2 gives 1.2^2 / 9.6 = 0.15 dB.
            if (level <= T - W / 2.0)
                gr = 0.0;
            else if (level >= T + W / 2.0)
                gr = level - T;
            else
                gr = (level - (T - W / 2.0)) * (level - (T - W / 2.0)) / (2.0 * W);

            // Rising reduction uses the attack pole and falling reduction uses the grip-dependent
            // release.
            const double p = gr > gripGr ? gripAttackPole : r;
            gripGr = gr + (gripGr - gr) * p;
            gripGr = std::max (gripGr, 0.0);

            // Reductions of 0.001 dB or less are not applied and are not counted in the block
            // maximum.
            if (gripGr > 0.001)
            {
                const double m = gripGr >= 100.0 ? 0.0 : std::pow (10.0, -gripGr / 20.0);
                for (size_t k = 0; k < gripSetSize; ++k)
                    if (mainChannels[k] < numCh)
                        up[mainChannels[k]][i] *= m;
                if (gripGr > gripBlockMax)
                    gripBlockMax = (float) gripGr;
            }
        }

        // 10c.
        const float c = (float) comp;
        // The natural frequency runs from 0.5 Hz at composure 0 to 0.1 Hz at 1, and the damping
        // ratio from 0.6 to 0.85.
        const float omegaSq = ((0.5f - 0.4f * c) * 6.2831855f) * ((0.5f - 0.4f * c) * 6.2831855f);
        const float damping2ZetaOmega = 2.0f * (0.6f + 0.25f * c) * std::sqrt (omegaSq);
        const float targetGain = c + 0.5f;
        // wobbleDepth / 0.3 equals E, so the wobble scales as wobbleAmp * E.
        const float wobbleAmp = 0.05f + 0.45f * (float) E;
        const float wobbleDepth = 0.3f * (float) E;

        // 10d.
        for (int i = 0; i < n8; ++i)
        {
            const double e = env[(size_t) i];
            // 0.1 ms attack, 5 ms release.
            follower += (e - follower) * (e > follower ? followerAttack : followerRelease);
            const double level = follower <= 1.0e-12 ? -140.0 : std::max (-140.0, 20.0 * std::log10 (follower));

            // Slopes are in dB per second: the level change over each lag times fs8 / lag. The
            // unsigned subtraction wraps, so with a 2048 ring, w = 5 and lag 1920 the index is
            // 133.
            slopeRing[w] = level;
            slopeShort = (level - slopeRing[(w - (unsigned) lagShort) & mask]) * fs8 / lagShort;
            slopeLong = (level - slopeRing[(w - (unsigned) lagLong) & mask]) * fs8 / lagLong;
            w = (w + 1) & mask;

            // The first tick comes after controlPeriod samples, because the counter starts at
            // zero.
            if (controlCounter >= controlPeriod)
            {
                controlCounter = 0;
                double m = 0.0;

                if (! silent)
                {
                    // Only rising slopes count, short 0.5 and long 0.3. Their sum is divided by
                    // 1000, capped at 6, scaled by F and capped at 2 dB.
                    const double f = F == 0.0 ? 0.0
                                              : std::min (2.0, F * std::min (6.0, (0.5 * std::max (slopeShort, 0.0) + 0.3 * std::max (slopeLong, 0.0)) / 1000.0));
                    // Phase is in seconds of host time; it stands still while silent.
                    wobblePhase += controlPeriod / (8.0 * hostRate);
                    const double theta = 2.0 * 3.141592653589793 * wobblePhase;
                    const double wobble = wobbleAmp * (wobbleDepth / 0.3) * (std::sin (0.11 * theta) + std::sin (0.17 * theta) + std::sin (0.23 * theta)) / 3.0;
                    // The target is wobble plus the sky level above the ceiling plus the foresight
                    // push, never below 0. Silence leaves it at 0.
                    m = std::max (0.0, (float) (wobble + std::max (Lsky - (float) C, 0.0f)) + f);
                }

                skyPrev = skyNow;
                const float h = gripBlockMax;
                // Semi-implicit Euler with dt = 1 ms. One spring pulls toward this block's grip
                // peak; another, of stiffness 75 * targetGain, pulls toward the target.
                skyV += dt * (omegaSq * (h - skyX) - damping2ZetaOmega * skyV + targetStiffness * targetGain * (m - skyX)) / mass;
                skyX += dt * skyV;
                // The floor at zero also drops any downward velocity.
                if (skyX < 0.0f)
                {
                    skyX = 0.0f;
                    if (skyV < 0.0f)
                        skyV = 0.0f;
                }

                // A gap over 3 dB starts a straight ramp of 50 ticks. Other targets are ignored
                // until it ends, and velocity stays 0. From 0.2 to 10 each tick adds 0.196.
                if (! slewing && std::abs (m - skyX) > 3.0)
                {
                    slewing = true;
                    slewStart = skyX;
                    slewEnd = (float) m;
                    slewCount = 0;
                }
                if (slewing)
                {
                    slewCount += 1;
                    const float fraction = std::min ((float) slewCount / 50.0f, 1.0f);
                    skyX = slewStart + (slewEnd - slewStart) * fraction;
                    skyV = 0.0f;
                    if (fraction >= 1.0f)
                        slewing = false;
                }
                skyX = std::max (skyX, 0.0f);
                skyNow = skyX;
            }

            // Between ticks the reduction is interpolated from the previous tick's value to the
            // latest one. All mains take it, not only the gripped ones.
            const double s = skyPrev + ((double) controlCounter / controlPeriod) * (skyNow - skyPrev);
            if (s > 0.001)
            {
                const double m = s >= 100.0 ? 0.0 : std::pow (10.0, -s / 20.0);
                for (int k : mainChannels)
                    if (k < numCh)
                        up[k][i] *= m;
            }
            controlCounter += 1;
        }

        // The grip-active hold and the readings.
        if (gripBlockMax > 1.5f)
            gripActiveHold = gripActiveReload;
        else
            gripActiveHold = std::max (0, gripActiveHold - n);

        readings.sustainedGrDb = skyNow;
        readings.gripBlockMaxDb = gripBlockMax;
        readings.grMaxCandidateDb = skyNow + gripBlockMax;
        readings.gripActive = gripActiveHold > 0;
        // Cleared only after the readings take it, so each block's maximum is its own.
        gripBlockMax = 0.0f;
    }

    StabilizerEngine::Readings readings;

    double fs = 0, fs8 = 0;
    std::vector<int> mainChannels;
    std::vector<KWeightingFilter> kw;
    double invMain = 0, c50 = 0;
    double skyTau = 1, skyTauTarget = 1, skyCoef = 0, skyMeanSquare = 0, rawMeanSquare50 = 0;
    double gripGr = 0, gripAttackPole = 0;
    float gripBlockMax = 0;
    double follower = 0, followerAttack = 0, followerRelease = 0;
    std::vector<double> slopeRing;
    unsigned mask = 0, w = 0;
    int lagShort = 1, lagLong = 2;
    double slopeShort = 0, slopeLong = 0;
    int controlPeriod = 8, controlCounter = 0;
    // dt is one control tick, one millisecond.
    const float dt = 0.001f, mass = 1.0f, targetStiffness = 75.0f;
    float skyX = 0, skyV = 0;
    bool slewing = false;
    float slewStart = 0, slewEnd = 0;
    int slewCount = 0;
    float skyPrev = 0, skyNow = 0;
    double wobblePhase = 0;
    int gripActiveHold = 0, gripActiveReload = 1;
    double pendingTau = -1.0;

    double G = 0, C = 0, g = 0, comp = 0, E = 0, F = 0;
    float Lsky = -124.690994f;
    bool silent = true;
    std::vector<double> env;
};
