#pragma once

#include "engine/PluginProcessor.h"
#include "gui/PluginEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** What the window tests, the screenshots and the measurements share. */
namespace EditorWindowSupport
{
bool hasDisplay();

/** Runs the message loop for a while. */
void pump (int milliseconds);

/** A processor as the Standalone wrapper makes it, on a layout. */
std::unique_ptr<PluginProcessor> makeProcessor (const juce::AudioChannelSet& layout);

/** The Standalone application (set from the command line). */
juce::File standaloneApp();
void setStandaloneApp (const juce::File&);

juce::File snapshotsDir();
void setSnapshotsDir (const juce::File&);

int distinctColours (const juce::Image&);

/** A home of its own for the run: HOME and the XDG folders point into a temporary folder, so
    nothing a user set changes what is shown and nothing is written into the user's files. */
struct IsolatedHome
{
    IsolatedHome();
    ~IsolatedHome();

    /** Audio input unmuted and no device, so the Standalone shows only the editor. */
    void writeStandaloneSettings() const;
    /** The editor's theme preference. */
    void writeTheme (int theme) const;

    juce::File folder;
    juce::StringPairArray saved;
};

/** A top-level window with a native frame that holds a processor's editor, as a host's
    plug-in window does. Closing deletes the editor. */
class EditorWindow : public juce::DocumentWindow
{
public:
    explicit EditorWindow (PluginProcessor& processor, juce::Point<int> position = { 40, 40 });
    ~EditorWindow() override;

    PluginEditor& getEditor() { return *editor; }
    void closeButtonPressed() override {}

    /** Milliseconds from the start of construction to the end of the first paint. */
    double openingMilliseconds() const { return firstPaintMs - constructionStartMs; }

private:
    struct Holder : juce::Component
    {
        void paintOverChildren (juce::Graphics&) override;
        void childBoundsChanged (juce::Component*) override;
        EditorWindow* owner = nullptr;
    };

    double constructionStartMs;
    double firstPaintMs = 0.0;
    std::unique_ptr<PluginEditor> editor;
    Holder holder;
};
}   // namespace EditorWindowSupport
