#pragma once

/** The engine's per-8x-sample array loops: the linked peak of a channel list, reductions to
    gains, and gains into a channel. They are plain loops the compiler vectorises; where the
    toolchain supports it they are also built for AVX2 and AVX-512 and picked at load time, so
    the shipped binary stays baseline x86-64 and still uses the wider units it finds.

    None of them feeds a recursive state: they shape only the audio that leaves the engine. */
namespace GainApplication
{
/** out[i] = the largest |x| at i over the listed channels (indices at or above numChannels
    are skipped); 0 when none is listed. */
void linkedPeak (const double* const* channels, int numChannels, const int* list, int numListed,
                 double* out, int n) noexcept;

/** gains[i] = 10^(-(a[i] + b[i]) / 20), b may be null; where a[i] + b[i] reaches
    Reduction::mutedDb the gain is 0 (only looked for when mutes is set). */
void reductionsToGains (const double* a, const double* b, double* gains, int n, bool mutes) noexcept;

/** x[i] *= gains[i]. */
void multiply (double* x, const double* gains, int n) noexcept;
}
