#pragma once

/** One gain-reduction history sample for the editor's strip, in dB (0 or negative): the
    sustained reduction, and the sustained reduction minus the largest grip reduction since the
    previous sample. The strip component refers to it as GRStrip::GRSample
    (`using GRSample = ::GRSample;`), the processor hands it out with takeGRStripSample(). */
struct GRSample
{
    float sustained = 0.0f;
    float peak = 0.0f;
};
