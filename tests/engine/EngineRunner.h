#pragma once

#include "engine/CeilingClipper.h"
#include "dsp/Oversampler.h"
#include "engine/StabilizerEngine.h"

#include <vector>

/** The engine driven exactly as the processor drives it (Gain, sky reference, 8x, grip and
    skyhook, ceiling clipper, back down), with the clipped 8x block left readable. */
struct EngineRunner
{
    EngineRunner (double sampleRate, int maxBlock, int numChannels, std::vector<int> mains) :
        fs (sampleRate),
        channels (numChannels)
    {
        engine.prepare (sampleRate, maxBlock, numChannels, mains);
        oversampler.prepare (maxBlock, numChannels, sampleRate);
    }

    /** One block in place; returns the 8x block after the clipper (8n samples per channel). */
    double* const* process (double* const* block, int n)
    {
        engine.beginBlock (controls);
        engine.applyGain (block, channels, n);
        engine.updateSkyReference (block, channels, n);
        double* const* up = oversampler.upsample (block, channels, n);
        engine.processOversampled (up, channels, n, fs);
        CeilingClipper::process (up, channels, n * Oversampler::factor, (double) controls.ceilingDb);
        oversampler.downsample (block, channels, n);
        return up;
    }

    /** Runs a signal given per sample as f (channel, index) in blocks of n, calling after (block)
        after each. */
    template <typename Signal, typename After>
    void run (int numBlocks, int n, Signal&& f, After&& after)
    {
        std::vector<std::vector<double>> data ((size_t) channels, std::vector<double> ((size_t) n));
        std::vector<double*> ptrs;
        for (auto& d : data)
            ptrs.push_back (d.data());

        for (int b = 0; b < numBlocks; ++b)
        {
            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < n; ++i)
                    data[(size_t) ch][(size_t) i] = f (ch, position + i);
            position += n;
            double* const* up = process (ptrs.data(), n);
            after (b, up, n);
        }
    }

    StabilizerEngine engine;
    Oversampler oversampler;
    StabilizerEngine::Controls controls;
    double fs;
    int channels;
    long position = 0;
};
