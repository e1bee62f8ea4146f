#pragma once

#include <juce_core/juce_core.h>

/** Listings of the preset library, in the order the browser shows them. */
namespace PresetLibrary
{
/** The presets of one folder (not its sub-folders): hidden files left out, the Default presets
    first, the others by name ignoring case. Empty when the folder does not exist. */
juce::Array<juce::File> listFolder (const juce::File& folder);

/** The favourites that exist as preset files, by name ignoring case; missing ones are skipped. */
juce::Array<juce::File> listFavourites (const juce::StringArray& paths);

/** The sub-folders a tree item shows: no hidden ones, in natural order ignoring case
    ("Take 2" before "Take 10"). */
juce::Array<juce::File> listSubfolders (const juce::File& folder);

/** The library as indented text for the renderer: one folder or preset a line, folders with a
    trailing "/", favourites marked with "*". Linked folders are shown but not entered. */
juce::String describeTree (const juce::File& root, const juce::StringArray& favourites);

/** The drag description of list rows: {"kind": "files", "paths": [...]}, or void when any of
    the files lacks the preset extension (no drag starts). */
juce::var describeDraggedPresets (const juce::Array<juce::File>& files);

/** The drag description of a tree folder: {"kind": "dir", "path": ...}, or void when the
    folder does not exist (the favourites entry). */
juce::var describeDraggedFolder (const juce::File& folder);
}   // namespace PresetLibrary
