#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** The renderer's command line: what it accepts and how it reads it. */
namespace OlvexRender
{
/** One plug-in parameter that the command line sets by name, as a plain (unnormalised) value. */
struct ParameterOption
{
    const char* flag;   // "--gain"
    const char* id;   // the parameter ID
    const char* unit;   // shown with the range in messages ("dB" or "")
};

/** Gain, Composure, Grip, Energy, Foresight, Ceiling and Trim, in the plug-in's parameter order. */
const std::vector<ParameterOption>& parameterOptions();

struct ParameterSetting
{
    const ParameterOption* option = nullptr;
    float value = 0.0f;
};

struct Options
{
    std::vector<juce::File> inputs;
    juce::StringArray inputArguments;   // as typed, for messages
    juce::File output;   // -o: the output of a single input
    juce::File outDir;   // --out-dir
    std::vector<ParameterSetting> parameters;   // in command-line order; a later one wins
    bool bypass = false;
    juce::String layoutName;   // empty: inferred from the file
    int blockSize = 512;
    int bits = 0;   // 0: as the input; 16, 24, or 32 (float)
    bool dither = true;   // --dither tpdf|none: TPDF dither where an integer output is written
    int jobs = 0;   // 0: one per CPU
    bool keepLatency = false;
    bool json = false;   // --json: the loudness report as JSON on stdout
    bool reference51 = false;   // --reference 5.1: immersive layouts measured on the 5.1 fold-down
    juce::File preset, savePreset;
    juce::String presetArgument;   // --preset as typed: a file, or a name in the preset library
    bool listPresets = false;   // --list-presets
    bool help = false;
};

struct ParseResult
{
    Options options;
    juce::String error;   // one line; empty when the command line is good
};

/** Reads the arguments (without the program name). Values are checked for syntax here; the
    parameter ranges are the processor's and are checked when the settings are applied. */
ParseResult parseArguments (const juce::StringArray& args);

juce::String usageText();
}   // namespace OlvexRender
