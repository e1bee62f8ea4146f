#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** How the preset library tells the user about a failure or a short notice. In the plug-in the
    failures are the framework's asynchronous alert box with one "OK" button and the notices the
    browser's inline message panel; tests record them. */
class PresetReporter
{
public:
    virtual ~PresetReporter() = default;

    /** A file-system failure: a title and a message. */
    virtual void showFailure (const juce::String& title, const juce::String& message) = 0;

    /** A short notice, such as "Cannot delete the Default Preset!". */
    virtual void showNotice (const juce::String& message) = 0;
};

/** How the preset library asks before it overwrites or deletes: the browser's inline panel in
    confirm mode. onConfirm runs only when the user confirms (possibly later, possibly never). */
class PresetConfirmation
{
public:
    virtual ~PresetConfirmation() = default;

    virtual void askToConfirm (const juce::String& question, std::function<void()> onConfirm) = 0;
};
