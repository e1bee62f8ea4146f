#!/usr/bin/env python3
"""Designs the three minimum-phase low-pass kernels of the 8x oversampler and prints them as C++.

Plain Python 3 (no numpy/scipy), so the constants in source/dsp/OversamplerKernels.cpp can be
reproduced on any machine:

    python3 tools/design_oversampler_kernels.py --output source/dsp/OversamplerKernels.cpp

Without --output the C++ goes to stdout. The measured figures always go to stderr.

Method, per stage (Herrmann-Schuessler):
  1. An equiripple (Parks-McClellan) linear-phase prototype g of length 2N-1 approximates the
     *squared* magnitude wanted: 1 in the pass band, 0 from 0.25 (the input rate's Nyquist) up.
     Stages 2 and 3 carry the base-rate band (0.125 and 0.0625 of their output rate) as a separate
     pass band with a higher weight, which keeps the round trip flat where the audio actually is
     while leaving the ripple near 0.22 free.
  2. g's zero-phase response dips by its stop-band ripple below zero; lifting it by that ripple
     (plus a small margin) makes it non-negative, so it is |H|^2 of some N-tap filter H.
  3. The minimum-phase H is the spectral factor of the lifted response, found by the cepstral
     (homomorphic) method on a long FFT.
  4. The taps are scaled to unity DC gain, then the largest tap takes up the last rounding so the
     taps, summed in order in double precision, give exactly 1.0.

All frequencies are normalised to the stage's output rate (0.5 = Nyquist).
"""

import argparse
import cmath
import math
import sys

STOP_EDGE = 0.25  # the input rate's Nyquist, seen from the stage's output rate

# length, pass-band edge, stop-band weight, weight of the base-rate band (None: one pass band)
STAGES = [
    dict(length=65, pass_edge=0.2165, stop_weight=300.0, base_band_weight=None),
    dict(length=49, pass_edge=0.2190, stop_weight=400.0, base_band_weight=5.0),
    dict(length=33, pass_edge=0.2150, stop_weight=100.0, base_band_weight=5.0),
]

# Figures every kernel must meet (checked below; the tool fails when one is missed).
PASS_EDGE_CHECK = 0.22
PASS_TOLERANCE_DB = [0.3, 0.3, 1.2]
MIN_STOP_DB = [47.0, 38.0, 29.0]
TRANSITION_CHECK = 0.24
TRANSITION_RANGE_DB = (-14.5, -11.5)

FFT_SIZE = 1 << 15
LIFT_MARGIN = 1e-3  # relative to the stop-band ripple; keeps the log finite and the cepstrum short


# ---------------------------------------------------------------------------------------------
# FFT (iterative radix 2)

def fft (values, inverse=False):
    n = len (values)
    a = list (values)
    j = 0
    for i in range (1, n):
        bit = n >> 1
        while j & bit:
            j ^= bit
            bit >>= 1
        j |= bit
        if i < j:
            a[i], a[j] = a[j], a[i]
    sign = 1.0 if inverse else -1.0
    size = 2
    while size <= n:
        half = size // 2
        twiddles = [cmath.exp (sign * 2j * math.pi * k / size) for k in range (half)]
        for start in range (0, n, size):
            for k in range (half):
                u = a[start + k]
                v = a[start + k + half] * twiddles[k]
                a[start + k] = u + v
                a[start + k + half] = u - v
        size <<= 1
    if inverse:
        a = [x / n for x in a]
    return a


# ---------------------------------------------------------------------------------------------
# Parks-McClellan exchange for an odd-length, symmetric (type I) filter:
# A(f) = sum_{k=0}^{M} c_k cos(2 pi k f), approximating D(f) with weight W(f) in the minimax sense.

def equiripple_type1 (num_taps, bands, desired, weights, grid_density=16, max_iterations=100):
    assert num_taps % 2 == 1
    m = (num_taps - 1) // 2
    r = m + 1                          # number of cosine terms; r + 1 extremal frequencies
    spacing = 0.5 / (grid_density * r)

    grid, want, weight = [], [], []
    for b in range (len (desired)):
        lo, hi = bands[2 * b], bands[2 * b + 1]
        count = max (2, int (round ((hi - lo) / spacing)) + 1)
        for i in range (count):
            grid.append (lo + (hi - lo) * i / (count - 1))
            want.append (desired[b])
            weight.append (weights[b])
    size = len (grid)
    xs = [math.cos (2.0 * math.pi * f) for f in grid]

    extremals = [round (i * (size - 1) / r) for i in range (r + 1)]

    def interpolation (ext):
        x = [xs[e] for e in ext]
        # barycentric weights; the factor 2 keeps the products in range for these lengths
        bary = []
        for i in range (r + 1):
            p = 1.0
            for k in range (r + 1):
                if k != i:
                    p *= 2.0 * (x[i] - x[k])
            bary.append (1.0 / p)
        num = sum (bary[i] * want[ext[i]] for i in range (r + 1))
        den = sum ((-1) ** i * bary[i] / weight[ext[i]] for i in range (r + 1))
        delta = num / den
        y = [want[ext[i]] - (-1) ** i * delta / weight[ext[i]] for i in range (r + 1)]
        return x, y, bary, delta

    def evaluate (xc, x, y, bary):
        num = den = 0.0
        for i in range (len (x)):
            d = xc - x[i]
            if abs (d) < 1e-13:
                return y[i]
            t = bary[i] / d
            num += t * y[i]
            den += t
        return num / den

    for iteration in range (max_iterations):
        x, y, bary, delta = interpolation (extremals)
        err = [weight[i] * (want[i] - evaluate (xs[i], x, y, bary)) for i in range (size)]

        # local extrema of the weighted error, alternation enforced by keeping the larger of
        # neighbours of equal sign
        candidates = []
        for i in range (size):
            left = err[i - 1] if i > 0 else None
            right = err[i + 1] if i + 1 < size else None
            e = err[i]
            if e >= 0 and (left is None or e >= left) and (right is None or e > right):
                candidates.append (i)
            elif e < 0 and (left is None or e <= left) and (right is None or e < right):
                candidates.append (i)
        alternating = []
        for i in candidates:
            if alternating and (err[i] >= 0) == (err[alternating[-1]] >= 0):
                if abs (err[i]) > abs (err[alternating[-1]]):
                    alternating[-1] = i
            else:
                alternating.append (i)
        while len (alternating) > r + 1:
            # drop the smaller of the two ends (keeps alternation)
            if abs (err[alternating[0]]) < abs (err[alternating[-1]]):
                alternating.pop (0)
            else:
                alternating.pop()
        if len (alternating) < r + 1:
            break

        magnitudes = [abs (err[e]) for e in alternating]
        converged = alternating == extremals or (max (magnitudes) - min (magnitudes)) <= 1e-9 * max (magnitudes)
        extremals = alternating
        if converged:
            break

    x, y, bary, delta = interpolation (extremals)
    # cosine coefficients from A sampled at num_taps equally spaced frequencies
    samples = [evaluate (math.cos (2.0 * math.pi * i / num_taps), x, y, bary) for i in range (m + 1)]
    taps = []
    for n in range (num_taps):
        v = samples[0]
        for k in range (1, m + 1):
            v += 2.0 * samples[k] * math.cos (2.0 * math.pi * k * (n - m) / num_taps)
        taps.append (v / num_taps)
    return taps, iteration + 1, abs (delta)


# ---------------------------------------------------------------------------------------------

def zero_phase_response (taps, n_fft):
    m = (len (taps) - 1) // 2
    spectrum = fft (list (taps) + [0.0] * (n_fft - len (taps)))
    return [(spectrum[k] * cmath.exp (2j * math.pi * k * m / n_fft)).real for k in range (n_fft)]


def minimum_phase_factor (prototype, n_fft=FFT_SIZE, margin=LIFT_MARGIN):
    """N-tap minimum-phase H with |H|^2 = lifted zero-phase response of the (2N-1)-tap prototype."""
    n = (len (prototype) + 1) // 2
    response = zero_phase_response (prototype, n_fft)
    lowest = min (response)
    lift = -lowest + margin * abs (lowest)
    half_log = [0.5 * math.log (v + lift) for v in response]
    cepstrum = [c.real for c in fft (half_log, inverse=True)]
    folded = [cepstrum[0]] + [2.0 * c for c in cepstrum[1 : n_fft // 2]] + [cepstrum[n_fft // 2]] + [0.0] * (n_fft // 2 - 1)
    impulse = [c.real for c in fft ([cmath.exp (v) for v in fft (folded)], inverse=True)]
    leak = max (abs (v) for v in impulse[n:])
    return impulse[:n], leak, lift


def normalise_to_unity (taps):
    scale = math.fsum (taps)
    taps = [v / scale for v in taps]
    # The last (smallest) tap takes up the rounding: with s the in-order double sum of the others,
    # 1 - s is exact (s is close to 1), so the in-order sum of all taps is exactly 1.0.
    running = 0.0
    for v in taps[:-1]:
        running += v
    taps[-1] = 1.0 - running
    return taps


def in_order_sum (taps):
    total = 0.0
    for v in taps:
        total += v
    return total


def response_db (taps, f):
    s = sum (v * cmath.exp (-2j * math.pi * f * n) for n, v in enumerate (taps))
    return 20.0 * math.log10 (max (abs (s), 1e-300))


def dc_group_delay (taps):
    return math.fsum (n * v for n, v in enumerate (taps)) / math.fsum (taps)


def design_stage (index, stage):
    n = stage["length"]
    base_band = STOP_EDGE / 2 ** index
    if stage["base_band_weight"] is None:
        bands, desired, weights = [0.0, stage["pass_edge"], STOP_EDGE, 0.5], [1.0, 0.0], [1.0, stage["stop_weight"]]
    else:
        bands = [0.0, base_band, base_band, stage["pass_edge"], STOP_EDGE, 0.5]
        desired = [1.0, 1.0, 0.0]
        weights = [stage["base_band_weight"], 1.0, stage["stop_weight"]]
    prototype, iterations, ripple = equiripple_type1 (2 * n - 1, bands, desired, weights)
    taps, leak, lift = minimum_phase_factor (prototype)
    # the C++ source holds the repr() of each tap, so measure exactly those values
    taps = [float (repr (v)) for v in normalise_to_unity (taps)]
    return taps, dict (iterations=iterations, ripple=ripple, leak=leak, lift=lift)


def measure_stage (index, taps):
    pass_db = [response_db (taps, PASS_EDGE_CHECK * i / 440) for i in range (441)]
    stop_db = [response_db (taps, STOP_EDGE + (0.5 - STOP_EDGE) * i / 2000) for i in range (2001)]
    return dict (
        pass_min=min (pass_db), pass_max=max (pass_db),
        transition=response_db (taps, TRANSITION_CHECK),
        stop=-max (stop_db),
        delay=dc_group_delay (taps),
        delay_base=dc_group_delay (taps) / 2 ** (index + 1),
        tap_sum=in_order_sum (taps),
    )


def round_trip_loss_db (kernels, f_base):
    # up and down through every stage: each kernel twice, at f_base seen from its output rate
    return -2.0 * sum (response_db (k, f_base / 2 ** (i + 1)) for i, k in enumerate (kernels))


def cpp_source (kernels):
    lines = [
        "// Generated by tools/design_oversampler_kernels.py; do not edit by hand, run the tool instead.",
        "// Minimum-phase low-pass kernels of the three 2x stages, unity DC gain (the taps sum to 1.0).",
        "",
        "#include \"Oversampler.h\"",
        "",
        "#include <iterator>",
        "",
        "namespace",
        "{",
    ]
    names = []
    for i, taps in enumerate (kernels):
        name = "stage%dKernel" % (i + 1)
        names.append (name)
        lines.append ("    // %s: %d taps" % (["base rate to 2x", "2x to 4x", "4x to 8x"][i], len (taps)))
        lines.append ("    constexpr double %s[]" % name)
        lines.append ("    {")
        for v in taps:
            lines.append ("        %s," % repr (v))
        lines.append ("    };")
        lines.append ("")
    lines.append ("}")
    lines.append ("")
    lines.append ("const double* Oversampler::getKernel (int stage) noexcept")
    lines.append ("{")
    for i, name in enumerate (names):
        lines.append ("    static_assert ((int) std::size (%s) == kernelLengths[%d]);" % (name, i))
    lines.append ("")
    lines.append ("    switch (stage)")
    lines.append ("    {")
    for i, name in enumerate (names):
        lines.append ("        case %d: return %s;" % (i, name))
    lines.append ("        default: return nullptr;")
    lines.append ("    }")
    lines.append ("}")
    lines.append ("")
    lines.append ("int Oversampler::getKernelLength (int stage) noexcept")
    lines.append ("{")
    lines.append ("    return stage >= 0 && stage < numStages ? kernelLengths[(size_t) stage] : 0;")
    lines.append ("}")
    return "\n".join (lines) + "\n"


def main():
    parser = argparse.ArgumentParser (description=__doc__.split ("\n")[0])
    parser.add_argument ("--output", help="write the C++ source to this file instead of stdout")
    args = parser.parse_args()

    kernels, ok = [], True
    log = sys.stderr
    for i, stage in enumerate (STAGES):
        taps, info = design_stage (i, stage)
        kernels.append (taps)
        fig = measure_stage (i, taps)
        print ("stage %d: %d taps, Remez %d iterations, prototype ripple %.3g, factor leak %.1e"
               % (i + 1, len (taps), info["iterations"], info["ripple"], info["leak"]), file=log)
        print ("  pass band 0..%.2f: %+.3f .. %+.3f dB   at %.2f: %.2f dB   stop band from %.2f: %.2f dB"
               % (PASS_EDGE_CHECK, fig["pass_min"], fig["pass_max"], TRANSITION_CHECK, fig["transition"], STOP_EDGE, fig["stop"]), file=log)
        print ("  DC group delay %.3f samples (%.3f at the base rate)   taps sum %r   first taps %s"
               % (fig["delay"], fig["delay_base"], fig["tap_sum"], ", ".join ("%.6f" % v for v in taps[:4])), file=log)
        if max (-fig["pass_min"], fig["pass_max"]) > PASS_TOLERANCE_DB[i] or fig["stop"] < MIN_STOP_DB[i] \
                or not (TRANSITION_RANGE_DB[0] <= fig["transition"] <= TRANSITION_RANGE_DB[1]) or fig["tap_sum"] != 1.0:
            print ("  FAILS its figures", file=log)
            ok = False

    print ("round trip (up and down), loss at fractions of the base rate:", file=log)
    for f in (0.05, 0.1, 0.2, 0.3, 0.4, 0.42, 0.44, 0.45):
        print ("  %.2f: %.3f dB" % (f, round_trip_loss_db (kernels, f)), file=log)
    total_delay = 2.0 * sum (dc_group_delay (k) / 2 ** (i + 1) for i, k in enumerate (kernels))
    print ("round trip DC delay: %.3f base-rate samples" % total_delay, file=log)

    source = cpp_source (kernels)
    if args.output:
        with open (args.output, "w") as f:
            f.write (source)
    else:
        sys.stdout.write (source)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit (main())
