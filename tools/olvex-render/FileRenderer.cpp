/*
 * Renders one planned input file through a prepared plug-in instance into its output file.
 * describe copies the job's planned facts into a FileResult, and createProcessor builds a
 * processor for the job's layout, rate and block size, with the saved state, in non-realtime mode.
 * renderFile reopens the input and checks that it still matches the plan, then opens an
 * AtomicWriter and streams block by block. Each block is read in file order straight into bus
 * order, processed, trimmed of the plug-in's latency at the start, padded with silence at the end,
 * and written back in file order. Only after the last block is the output committed; the cancel
 * flag and the samplesDone counter are checked and updated per block.
 */
#include "FileRenderer.h"

#include "engine/PluginProcessor.h"
#include "engine/PreparedProcessor.h"

#include <chrono>
#include <cmath>

namespace OlvexRender
{
FileResult RenderJob::describe() const
{
    FileResult r;
    r.inputName = inputName;
    r.input = input.file;
    r.output = output;
    r.layoutName = channels.layoutName;
    r.channelsFromMask = channels.fromMask;
    r.sampleRate = input.sampleRate;
    r.numChannels = input.numChannels;
    r.numSamples = input.numSamples;
    r.formatName = outputFormat.formatName;
    r.sampleFormat = AudioFileIO::sampleFormatName (outputFormat.bits, outputFormat.isFloat);
    r.notes = outputFormat.notes;
    return r;
}

std::unique_ptr<PluginProcessor> createProcessor (const RenderJob& job, const juce::MemoryBlock& settingsState,
                                                  juce::String& error)
{
    PreparedProcessor::Setup setup;
    setup.layout = job.channels.layout;
    setup.sampleRate = job.input.sampleRate;
    setup.blockSize = job.blockSize;
    setup.state = &settingsState;
    setup.nonRealtime = true;

    bool accepted = false;
    // accepted reports whether the plug-in took the layout; the processor is discarded when it did
    // not.
    auto processor = PreparedProcessor::make (setup, &accepted);
    if (! accepted)
    {
        error = "the plug-in does not accept the " + job.channels.layoutName + " layout";
        return {};
    }

    // Asked for on any layout; the processor keeps it only where the layout exceeds a 5.1 bed.
    if (job.reference51)
        processor->setMeterReference51 (true);
    return processor;
}

namespace
{
    float peakOf (const float* const* channels, int numChannels, int numSamples)
    {
        float peak = 0.0f;
        for (int ch = 0; ch < numChannels; ++ch)
        {
            const auto range = juce::FloatVectorOperations::findMinAndMax (channels[ch], numSamples);
            // The larger of the absolute minimum and maximum over all channels, which is the
            // highest absolute sample.
            peak = juce::jmax (peak, std::abs (range.getStart()), std::abs (range.getEnd()));
        }
        return peak;
    }

    float toDb (float linear)
    {
        // Levels at or below 1e-7 (-140 dB) are reported as the -140 floor.
        return linear > 1.0e-7f ? juce::Decibels::gainToDecibels (linear, -140.0f) : -140.0f;
    }
}   // namespace

FileResult renderFile (const RenderJob& job, juce::AudioProcessor& processor,
                       std::atomic<juce::int64>& samplesDone, const std::atomic<bool>* cancel)
{
    const auto startTime = std::chrono::steady_clock::now();
    FileResult result = job.describe();

    // Returns the partly filled result with the error. Since commit() is never reached, the
    // AtomicWriter leaves no output behind.
    auto fail = [&] (const juce::String& message)
    {
        result.written = false;
        result.error = message;
        return result;
    };

    juce::String error;
    AudioFileIO::InputInfo opened;
    auto reader = AudioFileIO::InputReader::open (job.input.file, opened, error);
    if (reader == nullptr)
        return fail (error);
    // job.input holds what was probed when the job was planned; a file that differs now would not
    // match the layout, block plan or progress total.
    if (opened.numChannels != job.input.numChannels || opened.numSamples != job.input.numSamples || opened.sampleRate != job.input.sampleRate)
        return fail ("the file changed while the run was starting");

    const int numChannels = job.input.numChannels;
    const int blockSize = job.blockSize;
    const auto& busOf = job.channels.busChannelOfFileChannel;
    jassert ((int) busOf.size() == numChannels);

    auto* bypass = processor.getBypassParameter();
    const bool bypassed = bypass != nullptr && bypass->getValue() >= 0.5f;

    // Dither wherever the processed signal is reduced to integers; a bypassed integer input that
    // fits the output's depth is already on its steps and is written back as it was.
    const auto& out = job.outputFormat;
    // Example: a bypassed 16-bit input to a 24-bit output is written undithered, while a 24-bit
    // input to a 16-bit output is dithered.
    const bool alreadyOnTheGrid = bypassed && ! job.input.isFloat && job.input.bits <= out.bits;
    const bool dither = job.ditherRequested && ! out.isFloat && ! alreadyOnTheGrid;
    result.dither = dither ? "tpdf" : "none";

    AudioFileIO::AtomicWriter writer;
    writer.setDither (dither);
    error = writer.open (job.output, job.outputFormat, job.input.sampleRate, numChannels, blockSize);
    if (error.isNotEmpty())
        return fail (error);

    // The bus buffer holds the plug-in's channel order; the file side sees it through pointer
    // tables in the file's own order, so nothing is copied to reorder.
    juce::AudioBuffer<float> bus (numChannels, blockSize);
    std::vector<float*> fileToBus ((size_t) numChannels);
    std::vector<const float*> busToFile ((size_t) numChannels);
    juce::MidiBuffer midi;

    // With keepLatency the output carries the plug-in's delay and keeps the input's length;
    // otherwise the first latency samples are dropped and made up for at the end.
    const int latency = (job.keepLatency || bypassed) ? 0 : processor.getLatencySamples();

    const juce::int64 inputLength = job.input.numSamples;
    // Example: 1000 input samples, latency 64 and block size 512 stream as blocks of 512, 512 and
    // 40. 448, 512 and 40 samples are written, 1000 in all.
    const juce::int64 streamLength = inputLength + latency;   // the input, then silence to flush the delay
    juce::int64 toSkip = latency;
    float inputPeak = 0.0f, outputPeak = 0.0f;

    // The plug-in's own meters give the figures; the maxima of momentary and short-term loudness
    // are taken after every block.
    auto* limiter = dynamic_cast<PluginProcessor*> (&processor);
    LoudnessFigures loudness;

    for (juce::int64 pos = 0; pos < streamLength; pos += blockSize)
    {
        if (cancel != nullptr && cancel->load())
            return fail ("cancelled");

        const int n = (int) juce::jmin ((juce::int64) blockSize, streamLength - pos);
        const int fromFile = (int) juce::jlimit ((juce::int64) 0, (juce::int64) n, inputLength - pos);

        // The reader writes each file channel straight into its bus channel, so reordering costs
        // only this pointer table.
        for (int ch = 0; ch < numChannels; ++ch)
            fileToBus[(size_t) ch] = bus.getWritePointer (busOf[(size_t) ch]);

        if (fromFile > 0)
        {
            if (error = reader->read (fileToBus.data(), fromFile); error.isNotEmpty())
                return fail (error);
            inputPeak = juce::jmax (inputPeak, peakOf (fileToBus.data(), numChannels, fromFile));
        }
        // Clears whatever the file did not fill, the silence that flushes the delay; this is zero
        // samples in a full block.
        for (int ch = 0; ch < numChannels; ++ch)
            juce::FloatVectorOperations::clear (bus.getWritePointer (ch, fromFile), n - fromFile);

        // Wraps the bus channels without copying, at length n, so a final short block is processed
        // at its own length.
        juce::AudioBuffer<float> block (bus.getArrayOfWritePointers(), numChannels, n);
        processor.processBlock (block, midi);

        if (limiter != nullptr)
        {
            const auto& meter = limiter->getMeters().getLoudness();
            loudness.momentaryMaxLufs = juce::jmax (loudness.momentaryMaxLufs, meter.getMomentaryLufs());
            loudness.shortTermMaxLufs = juce::jmax (loudness.shortTermMaxLufs, meter.getShortTermLufs());
        }

        // The skip is taken only from the first samples of the stream, spread over as many blocks
        // as the latency needs.
        const int skip = (int) juce::jmin ((juce::int64) n, toSkip);
        toSkip -= skip;

        if (n > skip)
        {
            // Read pointers start after the skipped samples and are listed in file order, so the
            // writer receives the file's channel order.
            for (int ch = 0; ch < numChannels; ++ch)
                busToFile[(size_t) ch] = bus.getReadPointer (busOf[(size_t) ch], skip);

            outputPeak = juce::jmax (outputPeak, peakOf (busToFile.data(), numChannels, n - skip));
            if (! writer.write (busToFile.data(), n - skip))
                return fail (writer.describeWriteFailure());
        }

        // Counts only input samples, so progress ends at the input's length rather than at the
        // stream length.
        samplesDone.fetch_add (fromFile);
    }

    error = writer.commit();
    if (error.isNotEmpty())
        return fail (error);

    result.written = true;
    result.inputPeakDb = toDb (inputPeak);
    result.outputPeakDb = toDb (outputPeak);
    // Gain reduction is not reported for a bypassed run.
    if (limiter != nullptr && ! bypassed)
        result.maxGainReductionDb = limiter->getMeters().getGrMaxDb();

    // The readings as the plug-in's own panel would show them after the last block.
    if (limiter != nullptr)
    {
        const auto& meters = limiter->getMeters();
        const auto& meter = meters.getLoudness();
        loudness.inputShortTermLufs = meter.getInputShortTermLufs();
        loudness.inputIntegratedLufs = meter.getInputIntegratedLufs();
        loudness.integratedLufs = meter.getIntegratedLufs();
        loudness.loudnessRangeLu = meter.getLoudnessRange();
        loudness.truePeakDbtp = meters.getTruePeakMaxDb();
        loudness.samplePeakDbfs = meters.getOutputSamplePeakDb();
        loudness.trimPeakDbfs = meters.getTrimPeakDb();
        // The peak-to-loudness ratio is taken only when both readings are above the -140 floor;
        // otherwise it is 0.
        loudness.plrDb = loudness.truePeakDbtp > -140.0f && loudness.integratedLufs > -140.0f
                             ? loudness.truePeakDbtp - loudness.integratedLufs
                             : 0.0f;
        loudness.grMaxDb = meters.getGrMaxDb();
        loudness.onFoldDown = meter.getMode() == 1;
        result.loudness = loudness;
    }
    result.clippedSamples = writer.getNumClippedSamples();
    result.wallSeconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - startTime).count();
    return result;
}
}   // namespace OlvexRender
