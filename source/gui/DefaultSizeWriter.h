#pragma once

#include <juce_core/juce_core.h>

/** The file work of the header's "Set Default Size": every Default preset below the presets root
    takes the editor's current size, so new instances open at it.

    Each Default keeps its own settings: it is read, given the size and written back through the
    storage's safe write. Only the storage's own leftover temporary files are removed (a user's
    preset may well be named ".Intro"), and no symbolic link is followed or written through. */
namespace DefaultSizeWriter
{
/** Removes leftovers, then rewrites every Default preset with the size. Returns the number of
    presets written. Failures are silent: there is no one to tell. */
int apply (const juce::File& presetsRoot, int width, int height);

/** A temporary file the preset storage writes while saving and may leave behind after a
    crash: ".<name>.T73Preset.tmp<6 hex>" or JUCE's ".<name>_temp<hex>.T73Preset". */
bool isLeftoverTemporary (const juce::File& file);

/** The state chunk with its window-size entries set (added when missing); empty when the
    bytes hold no state of ours. */
juce::MemoryBlock withSize (const juce::MemoryBlock& chunk, int width, int height);
}   // namespace DefaultSizeWriter
