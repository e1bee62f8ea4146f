/*
 * Draws the About panel from a theme it listens to: setTheme attaches or swaps the listener,
 * applies the link colour and reruns resized, and until a theme is set paint draws nothing and the
 * link keeps no themed font. Layout and text sizes scale from the 480 by 250 reference size set in
 * the constructor. The info text is rebuilt on each paint from the version macro, the compiler's
 * build date, the processor's wrapper name and the running system. A click outside the link hides
 * the panel and zeroes showing.
 */
#include "VersionWindowGui.h"

#include "engine/PluginProcessor.h"

#if JUCE_LINUX || JUCE_BSD
#include <sys/utsname.h>
#endif

VersionWindowGui::VersionWindowGui() :
    link ("verndale.audio", juce::URL ("https://verndale.audio")),
    versionText (OLVEX_VERSION_STRING),
    buildDate (__DATE__),
    yearText (yearOf (buildDate))
{
    setSize (referenceWidth, referenceHeight);
    link.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (link);
}

VersionWindowGui::~VersionWindowGui()
{
    if (theme != nullptr)
        theme->removeListener (this);
}

void VersionWindowGui::setTheme (PhosphorTheme* t)
{
    // Detaches from the previous theme first, so a replaced theme no longer calls back into this
    // window.
    if (theme != nullptr)
        theme->removeListener (this);
    theme = t;
    if (theme != nullptr)
    {
        theme->addListener (this);
        link.setColour (juce::HyperlinkButton::textColourId, theme->getColour (0.7f));
    }
    // resized sets the link font only when a theme exists, so it has to run again once one is
    // attached.
    resized();
    repaint();
}

juce::String VersionWindowGui::yearOf (const juce::String& date)
{
    // Fewer than five characters returns the text unchanged, so an empty date stays empty.
    return date.length() < 5 ? date : date.getLastCharacters (4);
}

juce::String VersionWindowGui::systemDescription()
{
#if JUCE_LINUX || JUCE_BSD
    struct utsname info
    {
    };
    // On Linux and BSD the kernel name and release come from uname; if that call fails, or on
    // other systems, JUCE's operating system name is used.
    if (uname (&info) == 0)
        return juce::String (info.sysname) + " " + juce::String (info.release);
#endif
    return juce::SystemStats::getOperatingSystemName();
}

juce::String VersionWindowGui::infoText() const
{
    // Without a processor the wrapper name is empty, and that line of the text starts with a space
    // before "plug-in for".
    const juce::String wrapper = processor != nullptr ? processor->wrapperTypeName : juce::String();
    return "T73 Olvex v" + versionText + "\n\n" + "Build date: " + buildDate + "\n\n" + wrapper + " plug-in for " + systemDescription();
}

void VersionWindowGui::resized()
{
    const int w = getWidth(), h = getHeight();
    // At the 480 by 250 reference size c = 432 and d = 15, so the link sits at x = 240 - 216 = 24,
    // y = 237 - 7 = 230.
    const int c = (int) std::floor (0.9 * w), d = (int) std::floor (0.06 * h);
    link.setBounds ((int) std::floor (0.5 * w) - c / 2, (int) std::floor (0.95 * h) - d / 2, c, d);
    if (theme != nullptr)
        link.setFont (theme->getFont (10.0f), false, juce::Justification::centred);
}

void VersionWindowGui::paint (juce::Graphics& g)
{
    if (theme == nullptr)
        return;

    const float w = (float) getWidth(), h = (float) getHeight();
    // Reapplied on each paint because themeChanged only repaints; this is how a theme change
    // reaches the link's colour.
    link.setColour (juce::HyperlinkButton::textColourId, theme->getColour (0.7f));

    g.setColour (theme->getBackground());
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 0.02f * w);
    g.setColour (theme->getColour (0.18f));
    g.drawRoundedRectangle (1.0f, 1.0f, w - 2.0f, h - 2.0f, 0.02f * w, 1.0f);

    const float side = 0.3f * w;
    drawLogo (g, juce::Rectangle<float> (side, side).withCentre ({ 0.25f * w, 0.5f * h }));

    const int x0 = (int) std::floor (0.5 * w);
    g.setColour (theme->getColour (0.7f));
    // The font scales with height against the reference height: 12 at 250 pixels tall, 24 at 500.
    g.setFont (theme->getFont (12.0f * h / (float) referenceHeight));
    // Allows up to 10 lines, and a minimum horizontal scale of 1.0 keeps the text from being
    // squeezed.
    g.drawFittedText (infoText(), juce::Rectangle<int> (x0, 0, getWidth() - x0, getHeight()),
                      juce::Justification::centred, 10, 1.0f);
}

void VersionWindowGui::drawLogo (juce::Graphics& g, juce::Rectangle<float> box)
{
    const auto c = box.getCentre();
    const float R = 0.45f * box.getWidth();

    // Point-up hexagon of circumradius r around the box centre; 0.866 is cos 30°, the x offset of
    // the four side vertices.
    auto hexagon = [c] (float r)
    {
        juce::Path p;
        p.startNewSubPath (c.x, c.y - r);
        p.lineTo (c.x + 0.866f * r, c.y - 0.5f * r);
        p.lineTo (c.x + 0.866f * r, c.y + 0.5f * r);
        p.lineTo (c.x, c.y + r);
        p.lineTo (c.x - 0.866f * r, c.y + 0.5f * r);
        p.lineTo (c.x - 0.866f * r, c.y - 0.5f * r);
        p.closeSubPath();
        return p;
    };

    g.setColour (theme->getColour (0.7f));
    g.strokePath (hexagon (R), juce::PathStrokeType (1.0f));
    g.setColour (theme->getColour (0.4f));
    g.strokePath (hexagon (0.78f * R), juce::PathStrokeType (1.0f));

    g.setColour (theme->getColour (0.85f));
    g.setFont (theme->getFont (0.55f * R));
    g.drawText ("T73", juce::Rectangle<float> (c.x - R, c.y - 0.4f * R, 2.0f * R, 0.8f * R).toNearestInt(),
                juce::Justification::centred, false);
    g.setColour (theme->getColour (0.3f));
    g.setFont (theme->getFont (0.2f * R));
    g.drawText ("OLVEX", juce::Rectangle<float> (c.x - R, c.y + 0.25f * R, 2.0f * R, 0.3f * R).toNearestInt(),
                juce::Justification::centred, false);
}

void VersionWindowGui::mouseDown (const juce::MouseEvent& e)
{
    // The position is put in this component's space before testing it against the link's bounds,
    // so clicks on the link do not close the panel.
    if (! link.getBounds().contains (e.getEventRelativeTo (this).getPosition()))
    {
        showing = 0;
        setVisible (false);
    }
}
