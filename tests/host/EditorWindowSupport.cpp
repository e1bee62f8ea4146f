/*
 * Provides shared helpers for the window programme: a display check, a message-loop pump, a
 * processor factory, the standalone-app and snapshot paths set by main, a coarse colour counter, a
 * temporary home, and an on-screen editor window. IsolatedHome points HOME and the XDG variables
 * at a fresh temp folder for its lifetime, then restores them and deletes the folder in its
 * destructor. EditorWindow asks the processor for its editor, places it in a holder that follows
 * the editor's size, and stamps the time of the holder's first paint.
 */
#include "EditorWindowSupport.h"

#include "presets/PresetLocations.h"

#include <cstdlib>
#include <set>

namespace EditorWindowSupport
{
namespace
{
    // These paths live at file scope and are set once by main, before any test reads them.
    juce::File appFile, snapshots;
}

bool hasDisplay()
{
    const auto* d = std::getenv ("DISPLAY");
    // Both checks must pass: DISPLAY must be set and non-empty, and JUCE must report a primary
    // display.
    return d != nullptr && *d != 0 && juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

void pump (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

std::unique_ptr<PluginProcessor> makeProcessor (const juce::AudioChannelSet& layout)
{
    // The standalone type applies only to this construction. It is reset straight away, so later
    // processors are not created as standalone.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    auto p = std::make_unique<PluginProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    juce::AudioProcessor::BusesLayout buses;
    buses.inputBuses.add (layout);
    buses.outputBuses.add (layout);
    // One input bus and one output bus, both with the same layout.
    p->setBusesLayout (buses);
    return p;
}

juce::File standaloneApp()
{
    return appFile;
}
void setStandaloneApp (const juce::File& f)
{
    appFile = f;
}
juce::File snapshotsDir()
{
    return snapshots;
}
void setSnapshotsDir (const juce::File& f)
{
    snapshots = f;
}

int distinctColours (const juce::Image& image)
{
    std::set<juce::uint32> colours;
    // Samples every third pixel in each direction and stops as soon as more than 64 colours are
    // seen. A return of 65 therefore means "more than 64", not an exact count.
    for (int y = 0; y < image.getHeight(); y += 3)
        for (int x = 0; x < image.getWidth(); x += 3)
            if (colours.insert (image.getPixelAt (x, y).getARGB()).second && colours.size() > 64)
                return (int) colours.size();
    return (int) colours.size();
}

//==============================================================================
IsolatedHome::IsolatedHome() :
    folder (juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("olvex-window-home", {}, false))
{
    folder.createDirectory();
    for (const char* variable : { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DATA_DIRS" })
    {
        // An unset variable is stored as the marker default, so the destructor can tell it apart
        // from one set to empty and unset it.
        saved.set (variable, juce::SystemStats::getEnvironmentVariable (variable, "\x01"));
    }
    ::setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
    ::setenv ("XDG_CONFIG_HOME", folder.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
    ::setenv ("XDG_DATA_HOME", folder.getChildFile (".local/share").getFullPathName().toRawUTF8(), 1);
    ::setenv ("XDG_DATA_DIRS", folder.getChildFile ("system").getFullPathName().toRawUTF8(), 1);
    PresetLocations::setStartFromDefaultPreset (false);
}

IsolatedHome::~IsolatedHome()
{
    for (const auto& key : saved.getAllKeys())
    {
        const auto value = saved[key];
        if (value == "\x01")
            ::unsetenv (key.toRawUTF8());
        else
            ::setenv (key.toRawUTF8(), value.toRawUTF8(), 1);
    }
    // This sets true whatever the value was before the constructor turned it off.
    PresetLocations::setStartFromDefaultPreset (true);
    folder.deleteRecursively();
}

void IsolatedHome::writeStandaloneSettings() const
{
    // JUCE's Standalone keeps its settings in ~/.config/<name>.settings.
    const auto file = folder.getChildFile (".config/T73 Olvex.settings");
    file.getParentDirectory().createDirectory();
    file.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                          "  <VALUE name=\"shouldMuteInput\" val=\"0\"/>\n</PROPERTIES>\n");
}

void IsolatedHome::writeTheme (int theme) const
{
    const auto file = folder.getChildFile (".config/Verndale/T73 Olvex/T73 Olvex_Preferences.settings");
    file.getParentDirectory().createDirectory();
    file.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"theme\" val=\"" + juce::String (theme) + "\"/>\n</PROPERTIES>\n");
}

//==============================================================================
EditorWindow::EditorWindow (PluginProcessor& processor, juce::Point<int> position) :
    juce::DocumentWindow ("T73 Olvex", juce::Colours::black, juce::DocumentWindow::closeButton),
    constructionStartMs (juce::Time::getMillisecondCounterHiRes())
{
    // The dynamic_cast gives null if the processor's editor is not a PluginEditor. The jassert
    // only catches that in debug builds.
    editor.reset (dynamic_cast<PluginEditor*> (processor.createEditorIfNeeded()));
    jassert (editor != nullptr);

    // The back pointer lets the holder stamp the window's first-paint time.
    holder.owner = this;
    holder.addAndMakeVisible (*editor);
    holder.setSize (editor->getWidth(), editor->getHeight());

    setUsingNativeTitleBar (true);
    // The holder is a member, so the window must not own it. Passing true sizes the window to the
    // holder.
    setContentNonOwned (&holder, true);
    setTopLeftPosition (position);
    setVisible (true);
}

EditorWindow::~EditorWindow()
{
    // The window lets go of the holder before the editor it contains is destroyed.
    clearContentComponent();
    editor.reset();
}

void EditorWindow::Holder::paintOverChildren (juce::Graphics&)
{
    // Only the first paint is recorded. firstPaintMs stays 0 until that paint happens.
    if (owner != nullptr && owner->firstPaintMs == 0.0)
        owner->firstPaintMs = juce::Time::getMillisecondCounterHiRes();
}

void EditorWindow::Holder::childBoundsChanged (juce::Component* child)
{
    // The holder follows the editor's size, so an editor resize also resizes the window's content.
    if (child != nullptr)
        setSize (child->getWidth(), child->getHeight());
}
}   // namespace EditorWindowSupport
