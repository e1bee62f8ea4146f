// The metering row's cost on the message thread: painting the whole region into an image at 1x
// and 2x, and one refresh of its three displays when no reading changed (what every open
// instance pays 30 and 20 times a second while the transport stands still).
#include <benchmark/benchmark.h>

#include "gui/controls/LoudnessPanelRefresh.h"
#include "gui/controls/MeteringRegion.h"

#include <juce_events/juce_events.h>

#include <cmath>

namespace
{
LoudnessPanelRefresh::Readings loudMoment()
{
    LoudnessPanelRefresh::Readings r;
    r.layoutName = "STEREO";
    r.integratedLufs = -9.8f;
    r.shortTermLufs = -8.9f;
    r.momentaryLufs = -7.6f;
    r.loudnessRange = 5.4f;
    r.inputIntegratedLufs = -14.0f;
    r.gatedBlocks = r.inputGatedBlocks = 120;
    r.outputSamplePeakDb = -1.2f;
    r.truePeakMaxDb = -0.6f;
    r.correlation = 0.45f;
    r.trimPeakDb = -0.9f;
    r.sustainedGrDb = 2.4f;
    r.peakGrHeldDb = 4.1f;
    r.grMaxDb = 6.8f;
    return r;
}

/** A region of the editor's size with its displays fed constant readings and a full strip. */
struct FedRegion
{
    FedRegion()
    {
        theme.loadEmbeddedTypefaces();
        region.setSize (760, 379);

        region.inputMeter.onRefresh = [] (InputMeter& m)
        {
            m.level = {-8.3f, -9.6f};
            m.peakHold = {-2.1f, -1.7f};
        };

        region.grStrip.source = [this]
        {
            const float t = (float) stripTick++ / 30.0f;
            const float sustained = -std::max (0.0f, 1.6f + 1.2f * std::sin (t * 1.3f));
            return GRSample{sustained, sustained - (stripTick % 11 == 0 ? 2.0f : 0.0f)};
        };
        for (int i = 0; i < GRStrip::numColumns; ++i)
            region.grStrip.timerCallback();

        region.loudnessPanel.onRefresh = [this] (LoudnessPanel& p)
        { refresh.apply (p, readings, LoudnessPanel::nowMs()); };
        tickAll();
    }

    void tickAll()
    {
        region.inputMeter.timerCallback();
        region.grStrip.timerCallback();
        region.loudnessPanel.timerCallback();
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    PhosphorTheme theme;
    MeteringRegion region{theme};
    LoudnessPanelRefresh refresh;
    LoudnessPanelRefresh::Readings readings = loudMoment();
    int stripTick = 0;
};

void paintMeteringRegion (benchmark::State& state, float scale)
{
    FedRegion fed;
    juce::Image image (juce::Image::ARGB, juce::roundToInt (760 * scale), juce::roundToInt (379 * scale), true);

    for (auto _ : state)
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        fed.region.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelAt (10, 10));
    }

    state.counters["paints_per_s"] = benchmark::Counter ((double) state.iterations(), benchmark::Counter::kIsRate);
}

void refreshWithNothingChanged (benchmark::State& state)
{
    FedRegion fed;

    // The strip stands still too: a constant reduction fills it, after which scrolling changes nothing.
    fed.region.grStrip.source = []
    { return GRSample{-1.0f, -1.0f}; };
    for (int i = 0; i < GRStrip::numColumns + 1; ++i)
        fed.tickAll();

    for (auto _ : state)
        fed.tickAll();

    if (!fed.region.loudnessPanel.getLastRefreshArea().isEmpty() || !fed.region.grStrip.getLastRefreshArea().isEmpty() || !fed.region.inputMeter.getLastRefreshArea().isEmpty())
        state.SkipWithError ("a refresh with unchanged readings repainted something");
}
} // namespace

BENCHMARK_CAPTURE (paintMeteringRegion, Scale1x, 1.0f)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (paintMeteringRegion, Scale2x, 2.0f)->Unit (benchmark::kMillisecond);
BENCHMARK (refreshWithNothingChanged)->Unit (benchmark::kMicrosecond);
