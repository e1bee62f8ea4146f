#pragma once

#include <juce_core/juce_core.h>

class PluginProcessor;

/** The Default preset every installation has: "Default.T73Preset" in the presets root, the state
    a fresh instance starts from. Any preset named "Default" (ignoring case) in any folder is
    protected from rename, delete and drag. */
namespace DefaultPreset
{
/** The Default presets of the root folder itself (not its sub-folders). */
juce::Array<juce::File> findInRoot (const juce::File& root);

/** A Default preset is usable when it is a regular, non-empty file holding a readable state
    chunk; an empty or broken one (a write that failed half-way) counts as missing. */
bool isUsable (const juce::File& file);

/** Creates the Default preset when the root has no usable one, then loads it.

    Creating: the live state gets the entries "vd_t73_presetname" = "Default" and the window
    size 780 x 530, and that state is written atomically (creating the root when needed) over
    the broken Default or as "Default.T73Preset". A failed write is not reported (there is no
    one to tell at this point): the instance then starts from its own defaults.
    Loading: every usable Default of the root, in turn. */
void ensure (const juce::File& root, PluginProcessor& processor);

/** Whether the editor must call ensure: under the AAX wrapper the processor leaves it to the
    editor, which does it when the state has no "EXTRA" child yet. */
bool editorMustEnsure (PluginProcessor& processor);
}   // namespace DefaultPreset
