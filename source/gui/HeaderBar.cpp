/*
 * Draws the header strip as fixed-offset areas measured from the current width and height: text on
 * the left, the brightness slider with its sun icon, a two-segment theme switch and a menu button
 * on the right. The same positions are used to answer hover help, clicks and the menu's screen
 * position. resized places the only child, the slider. paint, helpTextAt, mouseDown and openMenu
 * each repeat the switch and menu-button geometry, so moving an area means editing every copy. The
 * theme is a shared reference, registered here and removed in the destructor, and a theme change
 * only repaints. menuOpen is set while a popup is showing and is cleared by the result callback.
 */
#include "HeaderBar.h"

#include "GuiSeams.h"
#include "JuceCompat.h"

const juce::URL HeaderBar::quickGuideUrl ("https://verndale.audio/t73-olvex/quick-guide");

HeaderBar::HeaderBar (PhosphorTheme& t, std::function<void (PhosphorThemeType)> themeCallback,
                      std::function<void (float)> brightnessCallback) :
    theme (t),
    onThemeChange (std::move (themeCallback)),
    onBrightnessChange (std::move (brightnessCallback)),
    menuLookAndFeel (t)
{
    // The theme is held by reference, so it must outlive the bar. The destructor undoes this
    // registration.
    theme.addListener (this);

    brightnessSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    brightnessSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // This matches the -1 to 1 clamp in PhosphorTheme::setIntensityOffset. Because the range is
    // symmetric, the double-click value 0 lands at the slider's centre mark.
    brightnessSlider.setRange (-1.0, 1.0, 0.01);
    // dontSendNotification keeps this initial value from reaching onBrightnessChange during
    // construction.
    brightnessSlider.setValue (0.0, juce::dontSendNotification);
    brightnessSlider.setDoubleClickReturnValue (true, 0.0);
    brightnessSlider.setMouseClickGrabsKeyboardFocus (false);
    // The callback may be empty, so it is checked before each call.
    brightnessSlider.onValueChange = [this]
    {
        if (onBrightnessChange)
            onBrightnessChange ((float) brightnessSlider.getValue());
    };
    addAndMakeVisible (brightnessSlider);
    // With the bar listening to the slider, hovering or clicking the slider also reaches the bar's
    // mouse handlers with eventComponent set to the slider. That is why the handlers convert
    // coordinates with getEventRelativeTo and why mouseDown tests eventComponent.
    brightnessSlider.addMouseListener (this, false);
}

HeaderBar::~HeaderBar()
{
    // A menu is closed with its bar (JUCE notices a lost target only when the mouse moves).
    if (menuOpen)
        juce::PopupMenu::dismissAllActiveMenus();

    brightnessSlider.removeMouseListener (this);
    theme.removeListener (this);
}

void HeaderBar::resized()
{
    const int W = getWidth(), H = getHeight();
    // b is the width minus 8 px margins on both sides, or 0 below 17 px. Once b reaches 344 the
    // slider is 110 px wide and its right edge sits at W - 178, 16 px left of the switch. For
    // example, W = 600 gives b = 584, x = 8 + 64 + 240 = 312 and width 174 - 64 = 110. At W = 100
    // it shrinks to x = 72 and width 20.
    const int b = W >= 17 ? W - 16 : 0;
    brightnessSlider.setBounds (8 + std::min (b, 64) + std::max (b - 344, 0), 6,
                                std::max (std::min (b, 174) - std::min (b, 64), 0), std::max (H - 12, 0));
}

juce::Rectangle<int> HeaderBar::menuButtonArea() const
{
    const int W = getWidth(), H = getHeight();
    // The button is vertically centred and never shorter than 12 px. For H = 40, hp = 40, g = 6
    // and the height is 28. For H = 20, hp = 24, g = (20 - 24 + 12) / 2 = 4 and the height is 12.
    const int hp = H < 25 ? 24 : H;
    const int g = (H - hp + 12) / 2;
    return { W - 34, g, 26, hp - 12 };
}

bool HeaderBar::inThemeSwitch (juce::Point<int> p) const
{
    const int W = getWidth(), H = getHeight();
    // The 120 px span is split at W - 102 by mouseDown and drawn as two 60 px segments by paint.
    return p.x >= W - 162 && p.x < W - 42 && p.y >= 6 && p.y < H - 6;
}

void HeaderBar::paint (juce::Graphics& g)
{
    const float W = (float) getWidth(), H = (float) getHeight();
    const auto small = theme.getFont (10.0f);

    g.fillAll (theme.getBackground());

    // Wordmark, one character at a time with a little extra spacing.
    g.setColour (theme.getColour (0.3f));
    g.setFont (small);
    float x = 8.0f;
    // Each glyph is drawn separately so the pen can advance by its measured width plus 0.7 px.
    for (auto c : juce::String ("VERNDALE"))
    {
        const juce::String ch = juce::String::charToString (c);
        const float cw = JuceCompat::stringWidth (small, ch);
        g.drawText (ch, juce::Rectangle<float> (x, 0.0f, cw, H), juce::Justification::centred, false);
        x += cw + 0.7f;
    }

    g.setColour (theme.getColour (0.18f));
    g.drawLine (106.0f, H / 2.0f - 10.0f, 106.0f, H / 2.0f + 10.0f, 1.0f);

    g.setColour (theme.getColour (0.85f));
    g.setFont (theme.getFont (13.0f));
    g.drawText ("T73 OLVEX", juce::Rectangle<float> (116.0f, 0.0f, 90.0f, H), juce::Justification::centredLeft, false);

    if (layoutText.isNotEmpty())
    {
        g.setColour (theme.getColour (0.3f));
        g.setFont (small);
        g.drawText (layoutText, juce::Rectangle<float> (185.0f, 0.0f, 80.0f, H), juce::Justification::centredLeft, false);
    }

    // Sun icon left of the slider, and one frame around both.
    const auto sb = brightnessSlider.getBounds().toFloat();
    {
        // The icon scales with the bar height. For H = 40, B = 20.8: the centre is 13.5 px left of
        // the slider, the circle radius is 4.6, the eight rays run 6.0 to 9.2 px out at 45° steps,
        // and the stroke is 1.9 px, never below 1.
        const float B = 0.52f * H;
        const juce::Point<float> c (sb.getX() - 0.65f * B, H / 2.0f);
        const float s = std::max (0.09f * B, 1.0f);
        g.setColour (theme.getColour (0.3f));
        const float r = 0.22f * B;
        g.drawEllipse (c.x - r, c.y - r, 2.0f * r, 2.0f * r, s);
        for (int i = 0; i < 8; ++i)
        {
            const float a = (float) i * juce::MathConstants<float>::pi / 4.0f;
            const juce::Point<float> dir (std::cos (a), std::sin (a));
            g.drawLine (juce::Line<float> (c + dir * (0.29f * B), c + dir * (0.44f * B)), s);
        }
    }
    g.setColour (theme.getColour (0.18f));
    // The frame reaches 34.5 px left of the slider to enclose the sun and 2.5 px past its right
    // edge.
    g.drawRoundedRectangle (sb.getX() - 34.5f, sb.getY() - 1.5f, sb.getWidth() + 37.0f, sb.getHeight() + 3.0f, 3.0f, 1.0f);

    // GREEN/AMBER switch.
    const float x0 = W - 162.0f;
    g.setColour (theme.getColour (0.18f));
    g.drawRoundedRectangle (x0 + 0.5f, 6.5f, 119.0f, std::max (H - 13.0f, 0.0f), 3.0f, 1.0f);
    // Any type other than P1Green shows AMBER as the active segment.
    const bool green = theme.getType() == PhosphorThemeType::P1Green;
    const std::pair<const char*, bool> segments[] = { { "GREEN", green }, { "AMBER", ! green } };
    g.setFont (small);
    for (int i = 0; i < 2; ++i)
    {
        const juce::Rectangle<float> seg (x0 + 60.0f * (float) i, 6.0f, 60.0f, H - 12.0f);
        // The active segment is inverted: it gets a filled level-0.85 body with text in the
        // background colour.
        if (segments[i].second)
        {
            g.setColour (theme.getColour (0.85f));
            g.fillRoundedRectangle (seg.getX() + 1.0f, seg.getY() + 1.0f, std::max (seg.getWidth() - 2.0f, 0.0f),
                                    std::max (seg.getHeight() - 2.0f, 0.0f), 3.0f);
            g.setColour (theme.getBackground());
        }
        else
        {
            g.setColour (theme.getColour (0.3f));
        }
        g.drawText (segments[i].first, seg.toNearestInt(), juce::Justification::centred, false);
    }

    // Menu button.
    {
        // This repeats menuButtonArea in floats. Truncating to int matches its integer division,
        // so the outline and the click area coincide. The three bars sit at ±18 % of the button
        // height.
        const float hp = H < 25.0f ? 24.0f : H;
        const float bh = hp - 12.0f;
        const float y0 = (float) (int) ((H - bh) / 2.0f);
        g.setColour (theme.getColour (0.18f));
        g.drawRoundedRectangle (W - 34.0f + 0.5f, y0 + 0.5f, 25.0f, std::max (bh - 1.0f, 0.0f), 3.0f, 1.0f);
        g.setColour (theme.getColour (0.3f));
        for (float dy : { -0.18f * bh, 0.0f, 0.18f * bh })
        {
            const float y = y0 + bh / 2.0f + dy;
            g.drawLine (W - 27.5f, y, W - 14.5f, y, 1.5f);
        }
    }

    g.setColour (theme.getColour (0.18f));
    g.drawLine (0.0f, H - 0.5f, W, H - 0.5f, 1.0f);
}

juce::String HeaderBar::helpTextAt (juce::Point<int> p) const
{
    const int H = getHeight();

    // The first match wins. At narrow widths the left text area therefore takes hover over the
    // slider; at W = 300 the slider spans x 72 to 182.
    if (p.x >= 3 && p.x <= 222 && p.y >= 0 && p.y < H)
        return juce::String::fromUTF8 ("T73 Olvex \xc2\xb7 Stabilizing Limiter");
    if (menuButtonArea().contains (p))
        return juce::String::fromUTF8 ("Open the menu \xe2\x80\x94 ") + juce::StringArray { "About", "Manuals" }.joinIntoString (", ");
    if (inThemeSwitch (p))
        return "Switch between P1 green and P3 amber phosphor themes";
    if (brightnessSlider.getBounds().contains (p))
        return juce::String::fromUTF8 ("Display brightness \xe2\x80\x94 adjust phosphor temperature");
    // This is shown only while layout text exists, as in paint.
    if (layoutText.isNotEmpty() && p.x >= 228 && p.x < 308 && p.y >= 0 && p.y < H)
        return "Channel layout Olvex is currently processing";
    return {};
}

void HeaderBar::mouseMove (const juce::MouseEvent& e)
{
    // The event may come from the slider, so its position is converted into the bar's coordinates
    // first.
    if (onHoverText)
        onHoverText (helpTextAt (e.getEventRelativeTo (this).getPosition()));
}

void HeaderBar::mouseEnter (const juce::MouseEvent& e)
{
    mouseMove (e);
}

void HeaderBar::mouseExit (const juce::MouseEvent&)
{
    // An empty string tells the receiver to clear the hover help.
    if (onHoverText)
        onHoverText ({});
}

void HeaderBar::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.getEventRelativeTo (this).getPosition();

    // This is tested before the event source, so it works for any component that forwards clicks.
    if (menuButtonArea().contains (p))
    {
        openMenu();
        return;
    }

    // Clicks forwarded from the slider are excluded here.
    if (e.eventComponent == this && inThemeSwitch (p))
    {
        // The left 60 px choose P1Green and the right 60 px choose P3Amber.
        const auto choice = p.x < getWidth() - 102 ? PhosphorThemeType::P1Green : PhosphorThemeType::P3Amber;
        // Clicking the already active segment does nothing. The bar never changes the theme
        // itself: the callback does, and the repaint then arrives through themeChanged.
        if (choice != theme.getType() && onThemeChange)
            onThemeChange (choice);
    }
}

void HeaderBar::openMenu()
{
    // The colours are copied on every open, so the menu follows the theme current at that moment.
    menuLookAndFeel.setColour (juce::PopupMenu::backgroundColourId, theme.getBackground());
    menuLookAndFeel.setColour (juce::PopupMenu::textColourId, theme.getColour (0.7f));
    menuLookAndFeel.setColour (juce::PopupMenu::headerTextColourId, theme.getColour (0.85f));
    menuLookAndFeel.setColour (juce::PopupMenu::highlightedBackgroundColourId, theme.getColour (0.7f));
    menuLookAndFeel.setColour (juce::PopupMenu::highlightedTextColourId, theme.getBackground());

    // Each language submenu uses darkId and darkId + 1. This relies on every Print ID in MenuItem
    // being its Dark ID plus one.
    auto language = [this] (int darkId)
    {
        juce::PopupMenu m;
        m.setLookAndFeel (&menuLookAndFeel);
        m.addItem (darkId, "Dark");
        m.addItem (darkId + 1, "Print");
        return m;
    };

    juce::PopupMenu manuals;
    manuals.setLookAndFeel (&menuLookAndFeel);
    manuals.addItem (quickGuidesItem, "Quick Guides");
    manuals.addSubMenu ("EN", language (guideEnDarkItem));
    manuals.addSubMenu ("DE", language (guideDeDarkItem));
    manuals.addSubMenu ("JA", language (guideJaDarkItem));

    juce::PopupMenu menu;
    menu.setLookAndFeel (&menuLookAndFeel);
    menu.addItem (aboutItem, "About");
    menu.addSeparator();
    menu.addSubMenu ("Manuals", manuals);
    menu.addItem (openPresetFolderItem, "Open Preset Folder");
    menu.addItem (setDefaultSizeItem, "Set Default Size");

    const int H = getHeight();
    // This is the same rectangle as menuButtonArea, converted to screen coordinates so the popup
    // anchors to the button.
    const int hpp = H < 25 ? 12 : H - 12;
    const auto area = localAreaToGlobal (juce::Rectangle<int> (getWidth() - 34, (H - hpp) / 2, 26, hpp));

    // The bar is the menu's target, so the menu goes when the bar goes; the safe pointer makes a
    // result that still arrives afterwards harmless.
    auto options = juce::PopupMenu::Options().withTargetComponent (this).withTargetScreenArea (area);
    // This is set before showing so the destructor can dismiss a menu that is still open.
    menuOpen = true;
    GuiSeams::get().showPopupMenu (menu, options, [safeThis = juce::Component::SafePointer<HeaderBar> (this)] (int itemId)
                                   {
        // If the bar has been deleted, getComponent yields null and the chosen item is ignored.
        if (auto* bar = safeThis.getComponent())
        {
            // The flag is cleared before the handler runs, so anything it triggers sees the menu
            // as closed.
            bar->menuOpen = false;
            bar->handleMenuResult (itemId);
        } });
}

void HeaderBar::handleMenuResult (int itemId)
{
    // IDs outside MenuItem, such as 0, fall through to default and do nothing.
    switch (itemId)
    {
        case aboutItem:
            if (onAbout)
                onAbout();
            break;
        case quickGuidesItem:
            GuiSeams::get().openUrl (quickGuideUrl);
            break;
        // All six manual IDs pass through unchanged, so the receiver works out language and style
        // from the ID alone.
        case guideEnDarkItem:
        case guideEnPrintItem:
        case guideDeDarkItem:
        case guideDePrintItem:
        case guideJaDarkItem:
        case guideJaPrintItem:
            if (onOpenManual)
                onOpenManual (itemId);
            break;
        case openPresetFolderItem:
            if (onOpenPresetFolder)
                onOpenPresetFolder();
            break;
        case setDefaultSizeItem:
            if (onSetDefaultSize)
                onSetDefaultSize();
            break;
        default:
            break;
    }
}
