#pragma once

#include <vector>

/** The filter loops of the oversampler's 2x stages, in one form per instruction set (see
    InstructionSets.h). Each form runs one pass of a stage's filter over a block:
    up (line holding past + input, past, n, even taps, odd taps, out), and
    down (input, even line, odd line with their pasts filled, past, n, taps, out), which splits the
    input into the two lines itself. Every form gives the same result to within rounding. */
namespace OversamplerLoops
{
using Up = void (*) (const double*, int, int, const double*, const double*, double*) noexcept;
using Down = void (*) (const double*, double*, double*, int, int, const double*, double*) noexcept;

struct Form
{
    const char* name;
    Up up;
    Down down;
};

/** Every form this CPU runs, widest first ("avx512", "avx2", "baseline"). */
std::vector<Form> formsForThisCpu();
}
