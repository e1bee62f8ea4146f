/*
 * Plays the demo programme into a processor from its own thread of highest priority. start
 * prepares the processor at the programme's sample rate and the given block size, then starts run.
 * run loops over three steps: fill a block, call processBlock under the processor's callback lock,
 * and wait until the next block is due by the wall clock. The read position wraps at the
 * programme's length, so the demo repeats for as long as the thread runs. stop, which the
 * destructor also calls, waits up to two seconds for the thread to end.
 */
#include "DemoPlayer.h"

#include "DemoProgramme.h"

DemoPlayer::DemoPlayer (juce::AudioProcessor& p, int size) :
    juce::Thread ("demo player"),
    processor (p),
    blockSize (size),
    programme (DemoProgramme::generate())
{
}

DemoPlayer::~DemoPlayer()
{
    stop();
}

void DemoPlayer::start()
{
    // Both calls come before startThread, so run never calls processBlock on a processor that has
    // not been prepared.
    processor.setRateAndBufferSizeDetails (DemoProgramme::sampleRate, blockSize);
    processor.prepareToPlay (DemoProgramme::sampleRate, blockSize);
    startThread (juce::Thread::Priority::highest);
}

void DemoPlayer::stop()
{
    stopThread (2000);
}

void DemoPlayer::fill (juce::AudioBuffer<float>& block, int position) const
{
    const auto layout = processor.getChannelLayoutOfBus (true, 0);
    const int length = programme.getNumSamples();

    for (int ch = 0; ch < block.getNumChannels(); ++ch)
    {
        const auto type = layout.getTypeOfChannel (ch);
        float gainL = 0.0f, gainR = 0.0f;

        // Channels are mapped by their type in the input layout. For 5.1 (L R C LFE Ls Rs), Ls at
        // index 4 takes the left half at 0.35 and Rs at index 5 takes the right half.
        switch (type)
        {
            case juce::AudioChannelSet::left:
                gainL = 1.0f;
                break;
            case juce::AudioChannelSet::right:
                gainR = 1.0f;
                break;
            case juce::AudioChannelSet::centre:
            case juce::AudioChannelSet::LFE:
            case juce::AudioChannelSet::LFE2:
                gainL = gainR = 0.5f;
                break;
            default:
                // Surrounds and heights: quieter, each side from its own half.
                gainL = (ch % 2 == 0) ? 0.35f : 0.0f;
                gainR = (ch % 2 == 0) ? 0.0f : 0.35f;
                break;
        }

        // A mono layout overrides the mapping with half of each side.
        if (layout.size() == 1)
            gainL = gainR = 0.5f;

        auto* out = block.getWritePointer (ch);
        const auto* l = programme.getReadPointer (0);
        const auto* r = programme.getReadPointer (1);
        for (int i = 0; i < block.getNumSamples(); ++i)
        {
            // The modulo wraps reads past the end back to the programme's start, even within a
            // single block.
            const int s = (position + i) % length;
            out[i] = gainL * l[s] + gainR * r[s];
        }
    }
}

void DemoPlayer::run()
{
    const int channels = std::max (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());
    juce::AudioBuffer<float> block (channels, blockSize);
    juce::MidiBuffer midi;
    // For example, 512 samples at 48000 Hz would be about 10.67 ms per block.
    const double blockMs = 1000.0 * blockSize / DemoProgramme::sampleRate;
    const double startMs = juce::Time::getMillisecondCounterHiRes();
    int position = 0;

    for (int n = 0; ! threadShouldExit(); ++n)
    {
        fill (block, position);
        position = (position + blockSize) % programme.getNumSamples();
        {
            const juce::ScopedLock lock (processor.getCallbackLock());
            processor.processBlock (block, midi);
        }
        played.fetch_add (1);

        // Deadlines count from the start time rather than from the last block, so lateness does
        // not add up over time. A remaining time of 1 ms or less is not waited out.
        const double due = startMs + (n + 1) * blockMs;
        const double remaining = due - juce::Time::getMillisecondCounterHiRes();
        if (remaining > 1.0)
            wait ((int) remaining);
    }
}
