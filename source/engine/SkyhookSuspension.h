#pragma once

/** The skyhook's moving part: a mass on a spring toward the grip reduction, damped, and pulled
    toward the loudness target, integrated once per control tick (1 ms). A target that jumps by
    more than 3 dB is not left to the spring: the position ramps there linearly over 50 ticks.

    Position and velocity are in dB and dB/s; the position is the sustained gain reduction and
    never goes below 0. The suspension runs in single precision. */
class SkyhookSuspension
{
public:
    static constexpr float dt = 0.001f;
    static constexpr float mass = 1.0f;
    static constexpr float targetStiffness = 75.0f;
    static constexpr int slewTicks = 50;
    static constexpr double slewTriggerDb = 3.0;

    SkyhookSuspension() noexcept { setComposure (0.5f); }

    /** Back to rest; the Composure-derived constants are kept (they are set every block). */
    void reset() noexcept;

    /** Composure c in [0, 1]: natural frequency 0.5 Hz down to 0.1 Hz, damping and target pull. */
    void setComposure (float c) noexcept;

    /** One control tick toward target m (dB) with the grip reduction h (dB) as spring anchor. */
    void tick (double m, float h) noexcept;

    float getPosition() const noexcept { return skyX; }
    float getVelocity() const noexcept { return skyV; }
    float getPrevious() const noexcept { return skyPrev; }
    float getNow() const noexcept { return skyNow; }
    bool isSlewing() const noexcept { return slewing; }
    int getSlewCount() const noexcept { return slewCount; }
    float getOmegaSq() const noexcept { return omegaSq; }
    float getDamping() const noexcept { return damping2ZetaOmega; }
    float getTargetGain() const noexcept { return targetGain; }

private:
    float skyX = 0.0f, skyV = 0.0f;
    float omegaSq = 0.0f, damping2ZetaOmega = 0.0f, targetGain = 0.0f;
    bool slewing = false;
    float slewStart = 0.0f, slewEnd = 0.0f;
    int slewCount = 0;
    float skyPrev = 0.0f, skyNow = 0.0f;
};
