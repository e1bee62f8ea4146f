#pragma once

#include "AudioFileIO.h"
#include "ChannelMapping.h"
#include "RenderReport.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

class PluginProcessor;

/** One input file run through one processor into one output file. */
namespace OlvexRender
{
struct RenderJob
{
    juce::String inputName;   // as the user named it
    AudioFileIO::InputInfo input;
    juce::File output;
    ChannelMapping::Plan channels;
    AudioFileIO::OutputFormat outputFormat;
    int blockSize = 512;
    bool keepLatency = false;
    bool reference51 = false;
    bool ditherRequested = true;   // TPDF dither where the output is integer (--dither)

    /** The result's description of the job, before anything is rendered. */
    FileResult describe() const;
};

/** A processor set up for the job as a host sets one up: the settings' state chunk, the job's
    bus layout, offline mode, its sample rate and block size, prepareToPlay. Call it on the
    message thread. Returns null and sets error when the processor refuses the layout. */
std::unique_ptr<PluginProcessor> createProcessor (const RenderJob& job, const juce::MemoryBlock& settingsState,
                                                  juce::String& error);

/** Reads the input block by block, runs each block through the prepared processor and writes
    the output in the file's own channel order. The processor's latency is taken off the start
    (and made up with silence at the end) unless the job keeps it or the processor is bypassed,
    whose dry signal is not delayed. The output file appears only when it is complete.
    samplesDone counts the input samples processed; cancel stops early (nothing is written). */
FileResult renderFile (const RenderJob& job, juce::AudioProcessor& processor,
                       std::atomic<juce::int64>& samplesDone, const std::atomic<bool>* cancel);
}   // namespace OlvexRender
