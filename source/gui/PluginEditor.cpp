/*
 * Builds the plug-in window's content and keeps it in step with the processor and the user's
 * stored display choices. The constructor loads the typefaces into the theme before the
 * look-and-feel is built from it, applies the stored phosphor and brightness, wires the header
 * menu, hover text and metering to the editor, then sizes the window from the saved width and
 * starts a half-second refresh timer. resized places every main component on the design grid under
 * one uniform scale transform, while the preset manager gets bounds in window pixels. showAbout
 * hides the six main components and paints a blurred snapshot behind the About window; the main
 * view comes back once that window clears its showing flag, through the visibility callback or the
 * next timer tick.
 */
#include "PluginEditor.h"

#include "DefaultSizeWriter.h"
#include "GuiSeams.h"
#include "MeteringWiring.h"
#include "engine/ParameterIds.h"
#include "engine/PluginProcessor.h"
#include "presets/DefaultPreset.h"
#include "presets/PresetLocations.h"

namespace
{
// Lets the typefaces be loaded inside the member-initialiser list, so the look-and-feel built from
// the theme already sees them; the theme member is declared before the look-and-feel, so it is
// constructed by then.
PhosphorTheme& withTypefaces (PhosphorTheme& theme)
{
    theme.loadEmbeddedTypefaces();
    return theme;
}
}   // namespace

PluginEditor::PluginEditor (PluginProcessor& p) :
    AudioProcessorEditor (p),
    processor (p),
    lookAndFeel (withTypefaces (theme)),
    preferences (std::make_unique<EditorPreferences>()),
    header (
        theme, [this] (PhosphorThemeType t)
        { applyThemeChoice (t); },
        [this] (float x)
        { applyBrightness (x); }),
    metering (theme),
    controls (theme, p.getParameterTree()),
    utilityRow (theme, p.getParameterTree(), p.getABSlotManager()),
    tooltipStrip (theme),
    presetManager (p)
{
    // The About window keeps pointers to the processor and to the theme; the theme is declared
    // before aboutWindow, so it is destroyed after it.
    aboutWindow.setProcessor (&processor);
    aboutWindow.setTheme (&theme);

    // Other wrappers start from the Default preset in the processor; under AAX the editor does it.
    if (DefaultPreset::editorMustEnsure (processor))
    {
        DefaultPreset::ensure (PresetLocations::presetsRoot(), processor);
        // Once the Default preset has been written into the processor's state, the preset manager
        // re-reads the shown name from that state.
        presetManager.syncPresetNameFromState();
    }

    // The amber typeface is the process's default sans-serif until a theme is chosen, so text the
    // framework draws outside this look-and-feel still uses a theme font.
    juce::LookAndFeel::getDefaultLookAndFeel().setDefaultSansSerifTypeface (theme.getTypeface());
    // The typeface is set on the look-and-feel the editor uses before its own is installed on the
    // next line.
    getLookAndFeel().setDefaultSansSerifTypeface (theme.getTypeface());
    setLookAndFeel (&lookAndFeel);

    // Stored preferences replace the initial amber type and zero offset; the slider is set without
    // notification so applyBrightness does not run and store the same value again, and applyTheme
    // then pulls the final colours into the look-and-feel.
    theme.setType (preferences->theme());
    theme.setIntensityOffset (preferences->intensityOffset());
    header.getBrightnessSlider().setValue (theme.getIntensityOffset(), juce::dontSendNotification);
    lookAndFeel.applyTheme();

    // The sky reference time is the user's only when the user's file holds one; otherwise the
    // running processor keeps the time it has (opening the editor must not change the audio).
    if (const auto tau = preferences->skyTau())
        processor.setSkyTau (*tau);

    // Re-run by applyThemeChoice whenever the phosphor changes.
    presetManager.setTheme (theme);

    for (auto* c : std::initializer_list<juce::Component*> { &header, &metering, &controls, &utilityRow, &tooltipStrip })
        addAndMakeVisible (c);
    // The About window starts hidden; the editor listens to it so componentVisibilityChanged can
    // bring the main view back when it closes.
    addChildComponent (aboutWindow);
    aboutWindow.addComponentListener (this);
    // Added last, the preset manager sits above the earlier siblings; showAbout later brings the
    // About window to the front.
    addAndMakeVisible (presetManager);

    setupTooltipCallbacks();

    // Tab moves through each knob's value label in the order getKnobs returns, then to the trim
    // label, and wraps from there to the first knob.
    tabChain.wrap = true;
    for (auto* knob : controls.getKnobs())
        tabChain.addStop (&knob->getValueLabel());
    tabChain.addStop (&metering.loudnessPanel.trimLabel);

    header.onAbout = [this]
    { showAbout(); };
    header.onOpenManual = [this] (int id)
    { openManual (id); };
    header.onOpenPresetFolder = [this]
    { openPresetFolder(); };
    header.onSetDefaultSize = [this]
    { setDefaultSize(); };

    // The metering refresh calls afterLoudnessRefresh after each pass, which keeps the gain
    // highlight, the tempo and the layout text current.
    MeteringWiring::connect (metering, processor, loudnessRefresh, [this]
                             { afterLoudnessRefresh(); });
    // Binds the trim slider to the trim parameter; the destructor releases it before the rest of
    // the teardown.
    trimAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
        processor.getParameterTree(), ParameterIds::trim, metering.loudnessPanel.trimSlider);

    // Pushes the stored 5.1 meter-reference flag from the extra state into the processor.
    processor.setMeterReference51 ((bool) processor.getExtraPropertyValue ("EXTRA", ExtraIds::meterRef51).getValue());
    refreshLayoutText();

    // The aspect ratio is fixed first so the constrainer applies it to the limits and the first
    // bounds; updateResizeLimits also records currentDisplay, which initialSize reads below.
    setResizable (true, true);
    getConstrainer()->setFixedAspectRatio (EditorSizing::aspectRatio);
    updateResizeLimits();
    designHeight = EditorSizing::designHeight;

    const auto size = EditorSizing::initialSize (processor.getExtraPropertyValue ("EXTRA", ExtraIds::windowWidth).getValue(),
                                                 currentDisplay);
    // Keeps the current position and applies only the size.
    setBounds (getX(), getY(), size.x, size.y);

    // The only timer, firing every 500 ms under refreshTimerId.
    startTimer (refreshTimerId, 500);
}

PluginEditor::~PluginEditor()
{
    // Saves the final size into the processor's extra state, where initialSize reads the width
    // when the next editor opens.
    storeWindowSize();
    trimAttachment.reset();
    aboutWindow.removeComponentListener (this);
    stopTimer (refreshTimerId);
    // The look-and-feel member is destroyed after this body, so the editor must stop using it
    // first.
    setLookAndFeel (nullptr);
}

// The About window is not among them: it is what stays visible.
std::array<juce::Component*, 6> PluginEditor::mainComponents() noexcept
{
    return { &header, &metering, &controls, &utilityRow, &tooltipStrip, &presetManager };
}

void PluginEditor::storeWindowSize()
{
    processor.setExtraProperty (getWidth(), ExtraIds::windowWidth);
    processor.setExtraProperty (getHeight(), ExtraIds::windowHeight);
}

//==============================================================================
void PluginEditor::setupTooltipCallbacks()
{
    // One closure shared by every hover source: it writes the text and repaints the strip; an
    // empty text, as sent on mouse exit, blanks the line.
    auto show = [this] (const juce::String& text)
    {
        tooltipStrip.text = text;
        tooltipStrip.repaint();
    };

    header.onHoverText = show;
    metering.inputMeter.onHoverText = show;
    metering.grStrip.onHoverText = show;
    metering.loudnessPanel.onHoverText = show;
    for (auto* knob : controls.getKnobs())
        knob->onHoverText = show;
    utilityRow.onHoverText = show;
}

void PluginEditor::afterLoudnessRefresh()
{
    auto& gain = controls.getGainKnob();
    const bool gripActive = processor.getMeters().isGripActive();
    // The highlight follows the processor's grip state and is only set when the two differ.
    if (gain.isHighlighted() != gripActive)
        gain.setHighlighted (gripActive);

    controls.getForesightKnob().setHostTempo (processor.getMeters().getHostTempoBpm());
    refreshLayoutText();
}

void PluginEditor::applyThemeChoice (PhosphorThemeType type)
{
    // The type is set first so the stored preference, the look-and-feel and the preset manager all
    // read the new phosphor.
    theme.setType (type);
    preferences->storeTheme (type);
    lookAndFeel.applyTheme();
    presetManager.setTheme (theme);
}

void PluginEditor::applyBrightness (float offset)
{
    // Theme listeners hear of it only if the clamped value changed; the look-and-feel is
    // re-applied either way.
    theme.setIntensityOffset (offset);
    preferences->storeIntensityOffset (offset);
    lookAndFeel.applyTheme();
}

void PluginEditor::refreshLayoutText()
{
    // The main input bus's layout and the number of LFE channels pick the name shown in the
    // header.
    const auto text = LoudnessPanelRefresh::layoutNameOf (processor.getChannelLayoutOfBus (true, 0),
                                                          (int) processor.getLfeChannels().size());
    // Runs on every timer tick and metering refresh, so the header is repainted only when the name
    // differs.
    if (text != header.layoutText)
    {
        header.layoutText = text;
        header.repaint();
    }
}

//==============================================================================
std::optional<juce::Rectangle<int>> PluginEditor::lookUpDisplay()
{
    // The display is found from the centre of the editor's screen bounds.
    return GuiSeams::get().displayUserArea (getScreenBounds().getCentre());
}

void PluginEditor::updateResizeLimits()
{
    currentDisplay = lookUpDisplay();
    const auto limits = EditorSizing::limitsFor (currentDisplay);
    setResizeLimits (limits.minWidth, limits.minHeight, limits.maxWidth, limits.maxHeight);
}

void PluginEditor::moved()
{
    const auto display = lookUpDisplay();
    // Limits are re-read only after a move onto a different display; an empty lookup keeps the
    // limits already set.
    if (display.has_value() && display != currentDisplay)
        updateResizeLimits();
}

void PluginEditor::resized()
{
    // Children are laid out in design coordinates and scaled by one transform: if scaleFor returns
    // 1.5, a 100-pixel design rectangle is drawn 150 pixels wide.
    const auto s = EditorSizing::scaleFor (getWidth());
    const auto layout = EditorSizing::layoutFor (designHeight);
    const auto transform = juce::AffineTransform::scale (s);

    const std::pair<juce::Component*, juce::Rectangle<int>> parts[] = {
        { &header, layout.header },
        { &metering, layout.metering },
        { &controls, layout.controls },
        { &utilityRow, layout.utility },
        { &tooltipStrip, layout.tooltip },
        { &aboutWindow, layout.about },
    };

    for (const auto& [component, bounds] : parts)
    {
        component->setTransform (transform);
        component->setBounds (bounds);
    }

    // Not transformed: its bounds are computed from the window's actual width and height.
    presetManager.setBounds (EditorSizing::presetManagerBounds (getWidth(), getHeight()));
}

void PluginEditor::paint (juce::Graphics& g)
{
    // While the About window is up only the backdrop is painted, and the preset-state check below
    // waits until the main view is back.
    if (aboutWindow.showing != 0)
    {
        if (blurredBackdrop.isNull())
        {
            g.fillAll (theme.getBackground());
        }
        else
        {
            // Stretches the snapshot to the current size: a 780-wide snapshot in a 1170-wide
            // window gets an x scale of 1.5.
            g.drawImageTransformed (blurredBackdrop,
                                    juce::AffineTransform::scale ((float) getWidth() / (float) blurredBackdrop.getWidth(),
                                                                  (float) getHeight() / (float) blurredBackdrop.getHeight()));
            g.setColour (juce::Colour (0xff232323).withAlpha (0.2f));
            g.fillAll();
        }
        return;
    }

    g.fillAll (theme.getBackground());

    // Checked on each main-view paint: when the preset manager reports a rewritten state, the
    // window size is written again into the extra state and the modified mark cleared.
    if (presetManager.takeStateRewritten())
    {
        storeWindowSize();
        presetManager.clearModifiedMark();
    }
}

//==============================================================================
void PluginEditor::captureBlurredBackdrop()
{
    // A snapshot of the whole editor with its children at scale 1; the copy is the destination, so
    // the convolution reads the untouched snapshot while writing the blur.
    auto snapshot = createComponentSnapshot (getLocalBounds(), true, 1.0f);
    blurredBackdrop = snapshot.createCopy();

    juce::ImageConvolutionKernel kernel (7);
    // A 7 by 7 Gaussian weight exp(-(dx² + dy²) / 18), divided by the sum of all 49 so the blur
    // keeps overall brightness; a corner weighs exp(-1), about 0.37 of the centre.
    double sum = 0.0;
    for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx)
            sum += std::exp (-(dx * dx + dy * dy) / 18.0);
    for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx)
            kernel.setKernelValue (dx + 3, dy + 3, (float) (std::exp (-(dx * dx + dy * dy) / 18.0) / sum));

    kernel.applyToImage (blurredBackdrop, snapshot, blurredBackdrop.getBounds());
}

void PluginEditor::showAbout()
{
    // Taken before the components are hidden, otherwise the snapshot would hold only the
    // background.
    captureBlurredBackdrop();

    for (auto* c : mainComponents())
        c->setVisible (false);

    // The showing flag is what paint, the timer and the visibility callback test.
    aboutWindow.showing = 1;
    aboutWindow.setVisible (true);
    aboutWindow.toFront (true);
    repaint();
}

void PluginEditor::restoreMainView()
{
    for (auto* c : mainComponents())
        c->setVisible (true);
    repaint();
}

void PluginEditor::componentVisibilityChanged (juce::Component& component)
{
    // The header's visibility marks whether the main view is still hidden, so restoring happens
    // once.
    if (&component == &aboutWindow && aboutWindow.showing == 0 && ! header.isVisible())
        restoreMainView();
}

void PluginEditor::timerCallback (int timerID)
{
    if (timerID != refreshTimerId)
        return;

    // The same check as the visibility callback, repeated each tick in case no visibility change
    // was reported.
    if (aboutWindow.showing == 0 && ! header.isVisible())
        restoreMainView();

    refreshLayoutText();

    // exchange(0) reads and clears the request in one step, so each request from setDefaultSize is
    // sent to the host once.
    if (processor.hostRefreshRequested.exchange (0) != 0)
        processor.updateHostDisplay (juce::AudioProcessorListener::ChangeDetails()
                                         .withLatencyChanged (true)
                                         .withParameterInfoChanged (true)
                                         .withProgramChanged (true)
                                         .withNonParameterStateChanged (false));
}

//==============================================================================
void PluginEditor::openManual (int itemId)
{
    // IDs outside the guide range come from other menu items and are ignored here.
    if (itemId < UserGuides::firstItemId || itemId > UserGuides::lastItemId)
        return;

    const auto guide = guides.find (itemId);
    if (guide.existsAsFile())
        GuiSeams::get().openFile (guide);
    else
        showGuideNotFound();
}

void PluginEditor::showGuideNotFound()
{
    // The dialog takes ownership of the label through setOwned after release.
    auto label = std::make_unique<juce::Label> (juce::String(), guides.notFoundMessage());
    label->setSize (380, 180);
    label->setJustificationType (juce::Justification::centred);
    label->setColour (juce::Label::textColourId, theme.getColour (0.85f));
    label->setFont (theme.getFont (12.0f));

    juce::DialogWindow::LaunchOptions options;
    options.content.setOwned (label.release());
    options.dialogTitle = juce::String::fromUTF8 ("T73 Olvex \xe2\x80\x94 User Guide");
    options.dialogBackgroundColour = theme.getBackground();
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    options.componentToCentreAround = nullptr;
    GuiSeams::get().launchDialog (options);
}

void PluginEditor::openPresetFolder()
{
    const auto root = PresetLocations::presetsRoot();
    // Nothing happens when the presets folder does not exist.
    if (root.isDirectory())
        GuiSeams::get().openFile (root);
}

void PluginEditor::setDefaultSize()
{
    const int w = getWidth(), h = getHeight();
    // Writes the size as the preset folder's default, stores it in the processor's extra state and
    // flags a host refresh for the next timer tick.
    DefaultSizeWriter::apply (PresetLocations::presetsRoot(), w, h);
    processor.setExtraProperty (w, ExtraIds::windowWidth);
    processor.setExtraProperty (h, ExtraIds::windowHeight);
    processor.hostRefreshRequested.store (1);
}
