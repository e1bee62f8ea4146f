#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

#include "StateChunk.h"

/** The plug-in's persistent state: the parameter tree's value tree ("T73Olvex", with "PARAM" and
    "EXTRA" children), serialised as XML inside JUCE's binary wrapper. Host projects and preset
    files hold exactly these bytes. */
namespace PluginState
{
/** Writes the state chunk: Match always stored off, never an "ABSlots" child. */
void write (juce::AudioProcessorValueTreeState& state, juce::MemoryBlock& destData);

/** Restores a state chunk in one replaceState, so the parameters (and through the parameter
    listeners the processor's mirrors) follow. A chunk that cannot be read is ignored and leaves
    the state as it was; one that can is first rebuilt by StateChunk::sanitise, so no parameter
    ends up outside its range. Returns whether the chunk was applied. */
bool restore (juce::AudioProcessorValueTreeState& state, const void* data, int sizeInBytes);

/** The range and default of every parameter of the tree, for StateChunk. */
std::vector<StateChunk::ParameterSpec> parameterSpecs (juce::AudioProcessorValueTreeState& state);

/** Sets "value" on every child of childType whose "id" matches, or appends a new child. */
void setExtraProperty (juce::AudioProcessorValueTreeState& state, const juce::var& value,
                       const juce::String& id, const juce::String& childType);

/** A value bound to the first matching child's "value" property (empty when there is none). */
juce::Value getExtraPropertyValue (juce::AudioProcessorValueTreeState& state,
                                   const juce::String& childType, const juce::String& id);
}
