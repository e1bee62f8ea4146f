#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** Checks the header of a WAV, RF64, AIFF/AIFF-C or FLAC file field by field before any decoder
    sees it, so a file from elsewhere is refused with its reason instead of being read by what its
    header claims: sample rates from 8 kHz to 768 kHz, channel counts the plug-in takes, sample
    formats that are read exactly, chunks in an order a reader can use, and no chunk before the
    audio (nor the audio itself) longer than the file. The header is read with bounded reads; the
    walk stops at the audio data. */
namespace HeaderCheck
{
struct Facts
{
    juce::String container;   // "WAV", "RF64", "AIFF", "FLAC"
    int numChannels = 0;
    double sampleRate = 0.0;
    int bits = 0;   // as the header declares them (12 for 12-bit samples in 16-bit words)
    bool isFloat = false;
    juce::int64 numFrames = -1;   // -1: not stated (FLAC may leave it open)
    std::optional<juce::uint32> channelMask;   // WAVE_FORMAT_EXTENSIBLE only
};

constexpr double minSampleRate = 8000.0, maxSampleRate = 768000.0;

/** Reads the header from fd (an open regular file of fileSize bytes) with pread. Returns a
    one-line reason (without the file's name) or "". */
juce::String check (int fd, juce::int64 fileSize, Facts& facts);

/** The reason a channel count cannot be rendered, or "". */
juce::String checkChannelCount (juce::int64 numChannels);

/** The reason a sample rate cannot be rendered, or "". */
juce::String checkSampleRate (double rate);
}   // namespace HeaderCheck
