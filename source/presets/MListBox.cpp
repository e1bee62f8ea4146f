/*
 * Draws and handles the rows of the preset list from PresetStorage: each row shows a star glyph,
 * in a fixed colour for a favourite, and the preset's name in the theme's colour. Clicks are split
 * by position: inside starArea they toggle the favourite and re-apply the storage's selection to
 * the list; anywhere else they select the row in the storage and report it. The model maps clicks
 * into row coordinates through the list box that MListBox's constructor gives it; without one it
 * assumes 20-pixel rows starting at the top. MListBox draws no background, an outline over its
 * children, and hands keys to its callback.
 */
#include "MListBox.h"

#include "ButtonLAF.h"
#include "PresetLibrary.h"
#include "PresetStorage.h"
#include "gui/PhosphorTheme.h"

MListBoxModel::MListBoxModel (PresetStorage& s) :
    storage (s)
{
}

int MListBoxModel::getNumRows()
{
    return storage.getRows().size();
}

juce::File MListBoxModel::fileAt (int row) const
{
    const auto& rows = storage.getRows();
    // A row outside the storage's list gives an empty File, which every caller here treats as no
    // row.
    return juce::isPositiveAndBelow (row, rows.size()) ? rows[row] : juce::File();
}

juce::Rectangle<int> MListBoxModel::starArea (int h)
{
    // Example: h = 24 gives pad 3 and side 18; h = 16 gives pad 2 and side 14, because side never
    // drops below 14.
    const int pad = h / 8 >= 3 ? h / 8 : 2;
    const int side = h - 2 * pad >= 15 ? h - 2 * pad : 14;
    return { pad, pad, side, side };
}

void MListBoxModel::paintListBoxItem (int row, juce::Graphics& g, int w, int h, bool selected)
{
    const auto file = fileAt (row);

    if (file == juce::File())
        return;

    const auto c = LAFs::themeColour (theme, 0.85f, juce::Colours::white);

    if (selected)
    {
        g.setColour (c.withAlpha ((juce::uint8) 0x66));
        g.fillRect (0, 0, w, h);
    }

    const auto star = starArea (h);
    const bool favourite = storage.getFavourites().contains (file.getFullPathName());

    g.setColour (favourite ? juce::Colour (0xffffff00) : c);
    // The glyph's font is 1.1 times the row height; drawFittedText then shrinks it into the
    // square.
    g.setFont (LAFs::themeFont (theme, 1.1f * (float) h));
    g.drawFittedText (favourite ? juce::String (juce::CharPointer_UTF8 ("\xe2\x98\x85"))
                                : juce::String (juce::CharPointer_UTF8 ("\xe2\x98\x86")),
                      star, juce::Justification::centred, 1);

    // For h = 24, the name starts after the star plus a 6-pixel gap: 6 + 3 + 18 = 27.
    const int x = juce::jmax (6, h / 6) + star.getX() + star.getWidth();
    g.setColour (c);
    g.setFont (LAFs::themeFont (theme, 0.8f * (float) h));
    g.drawText (file.getFileNameWithoutExtension(), x, 0, juce::jmax (4, w - x) - 4, h,
                juce::Justification::centredLeft, true);
}

void MListBoxModel::listBoxItemClicked (int row, const juce::MouseEvent& e)
{
    const auto file = fileAt (row);

    if (file == juce::File())
        return;

    const auto rowHeight = listBox != nullptr ? listBox->getRowHeight() : 20;
    // The click is moved into list box coordinates and then made relative to the row's top, so the
    // star test still works when the list is scrolled.
    const auto position = listBox != nullptr ? e.getEventRelativeTo (listBox).position.toInt() : e.position.toInt();
    const auto rowTop = listBox != nullptr ? listBox->getRowPosition (row, true).getY() : 0;
    const auto inRow = position.translated (0, -rowTop);

    if (starArea (rowHeight).contains (inRow))
    {
        // The star changes the favourite only: the selection stays as it was and nothing loads.
        storage.toggleFavourite (file);

        if (listBox != nullptr)
        {
            // The rows are re-read because toggling can change them, and the selection is then
            // taken from the storage again.
            listBox->updateContent();

            if (storage.getSelectedRow() >= 0)
                listBox->selectRow (storage.getSelectedRow(), true, true);
            else
                listBox->deselectAllRows();

            listBox->repaintRow (row);
        }

        if (onFavouritesChanged)
            onFavouritesChanged (file);

        return;
    }

    // The storage is updated first, so that onRowClicked sees this row as the selected one.
    storage.selectRow (row);

    if (onRowClicked)
        onRowClicked (file);
}

void MListBoxModel::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    const auto file = fileAt (row);

    if (file != juce::File() && onRowDoubleClicked)
        onRowDoubleClicked (file);
}

juce::var MListBoxModel::getDragSourceDescription (const juce::SparseSet<int>& rows)
{
    juce::Array<juce::File> files;

    for (int i = 0; i < rows.size(); ++i)
        if (const auto file = fileAt (rows[i]); file != juce::File())
            files.add (file);

    // Rows that no longer map to a file are left out of the description.
    return PresetLibrary::describeDraggedPresets (files);
}

//==============================================================================
MListBox::MListBox (MListBoxModel& rowModel) :
    juce::ListBox ("File List", &rowModel)
{
    // Gives the model this box so that clicks can be mapped to row positions.
    rowModel.setListBox (this);
    setMultipleSelectionEnabled (false);
    setOutlineThickness (0);
}

void MListBox::paintOverChildren (juce::Graphics& g)
{
    g.setColour (theme != nullptr ? theme->getColour (0.7f).withAlpha ((juce::uint8) 0x80)
                                  : juce::Colour (0xffd3d3d3).withAlpha ((juce::uint8) 0x80));
    // Wider than the list, so that only its top, left and bottom edges show.
    g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, 1.1f * (float) getWidth(), (float) getHeight()), 1.0f);
}

bool MListBox::keyPressed (const juce::KeyPress& key)
{
    // Without a callback the key is refused and travels on to the parent components.
    return keyCallback != nullptr && keyCallback (key);
}
