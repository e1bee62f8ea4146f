#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

/** exp and log for the engine's per-8x-sample arrays, written so compilers vectorise them:
    no branches, no tables, the exponent handled through the bits with 64-bit integer operations
    that plain SSE2 has. Both stay within a few units in the last place of the libm results,
    far below anything audible and well inside the engine's 1e-12 agreement with the plain form. */
namespace FastMath
{
/** The largest reduction gainForReduction accepts. */
constexpr double maximumReductionDb = 2000.0;

/** 10^(-reductionDb / 20) for reductionDb in [0, maximumReductionDb]: range reduction to
    [-ln2/2, ln2/2] and a degree-13 Taylor polynomial, scaled by 2^k through the exponent
    bits. Within 1e-14 relative up to 200 dB (3e-14 up to 2000 dB, where rounding the
    exponent dominates), and exactly 1 for 0 dB, so an unreduced sample passes untouched. */
inline double gainForReduction (double reductionDb) noexcept
{
    const double x = -reductionDb * 0.11512925464970229;   // ln(10) / 20
    const double shifter = 0x1.8p52;
    const double t = x * 1.4426950408889634 + shifter;   // round (x / ln2) in the low bits
    std::uint64_t bits;
    std::memcpy (&bits, &t, sizeof (bits));
    const double k = t - shifter;
    const double r = (x - k * 0.693147180369123816490) - k * 1.90821492927058770002e-10;

    double p = 1.0 / 6227020800.0;
    p = p * r + 1.0 / 479001600.0;
    p = p * r + 1.0 / 39916800.0;
    p = p * r + 1.0 / 3628800.0;
    p = p * r + 1.0 / 362880.0;
    p = p * r + 1.0 / 40320.0;
    p = p * r + 1.0 / 5040.0;
    p = p * r + 1.0 / 720.0;
    p = p * r + 1.0 / 120.0;
    p = p * r + 1.0 / 24.0;
    p = p * r + 1.0 / 6.0;
    p = p * r + 0.5;
    p = p * r + 1.0;
    p = p * r + 1.0;

    const std::uint64_t scaleBits = (bits - 0x4338000000000000ull + 1023ull) << 52;
    double scale;
    std::memcpy (&scale, &scaleBits, sizeof (scale));
    return p * scale;
}

/** 20 log10 (x) for a positive normal x: x = 2^k m with m in [sqrt(1/2), sqrt(2)), and
    log(m) by the classic s = f / (2 + f) series (error under 1 ulp of the natural log).
    Zero, denormals and non-finite values give meaningless results; callers mask them. */
inline double decibels (double x) noexcept
{
    std::uint64_t bits;
    std::memcpy (&bits, &x, sizeof (bits));

    const std::uint64_t u = bits + (0x3ff0000000000000ull - 0x3fe6a09e667f3bcdull);
    const std::uint64_t kBits = 0x4330000000000000ull | (u >> 52);   // 2^52 + biased exponent
    double kBiased;
    std::memcpy (&kBiased, &kBits, sizeof (kBiased));
    const double k = kBiased - (0x1p52 + 1023.0);

    const std::uint64_t mBits = (u & 0x000fffffffffffffull) + 0x3fe6a09e667f3bcdull;
    double m;
    std::memcpy (&m, &mBits, sizeof (m));

    const double f = m - 1.0;
    const double hfsq = 0.5 * f * f;
    const double s = f / (2.0 + f);
    const double z = s * s;
    const double w = z * z;
    const double t1 = w * (3.999999999940941908e-01 + w * (2.222219843214978396e-01 + w * 1.531383769920937332e-01));
    const double t2 = z * (6.666666666666735130e-01 + w * (2.857142874366239149e-01 + w * (1.818357216161805012e-01 + w * 1.479819860511658591e-01)));
    const double R = t2 + t1;
    const double ln = k * 6.93147180369123816490e-01 - ((hfsq - (s * (hfsq + R) + k * 1.90821492927058770002e-10)) - f);
    return ln * 8.685889638065035;   // 20 / ln(10)
}

/** A number held as the unevaluated sum hi + lo of two doubles (about 106 bits). */
struct TwoDoubles
{
    double hi = 1.0, lo = 0.0;

    /** x (hi + lo), rounded once. */
    double times (double x) const noexcept { return std::fma (x, hi, x * lo); }
};

/** base^exponent for a small positive exponent, to about twice double precision: each
    product's rounding error is kept (by a fused multiply-add) and carried along. */
inline TwoDoubles powerAsTwoDoubles (double base, int exponent) noexcept
{
    TwoDoubles p;
    for (int k = 0; k < exponent; ++k)
    {
        const double product = p.hi * base;
        const double error = std::fma (p.hi, base, -product);
        const double low = p.lo * base + error;
        p.hi = product + low;
        p.lo = low - (p.hi - product);
    }
    return p;
}
}
