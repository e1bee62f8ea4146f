#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class PhosphorTheme;
class PresetStorage;

/** The rows of the preset list: the presets of the listed folder, or the favourites, as the
    preset storage holds them. Each row has a star that marks the preset as a favourite. */
class MListBoxModel : public juce::ListBoxModel
{
public:
    explicit MListBoxModel (PresetStorage& storage);

    void setListBox (juce::ListBox* box) noexcept { listBox = box; }
    void setTheme (const PhosphorTheme* newTheme) noexcept { theme = newTheme; }

    /** A row other than its star was clicked (it is then the storage's selected row). */
    std::function<void (const juce::File&)> onRowClicked;
    std::function<void (const juce::File&)> onRowDoubleClicked;
    /** A star was clicked and the favourite toggled. */
    std::function<void (const juce::File&)> onFavouritesChanged;

    /** The square of the star in a row of that height. */
    static juce::Rectangle<int> starArea (int rowHeight);

    int getNumRows() override;
    /** What a screen reader says for a row: the preset's name. */
    juce::String getNameForRow (int row) override { return fileAt (row).getFileNameWithoutExtension(); }
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool rowIsSelected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
    juce::var getDragSourceDescription (const juce::SparseSet<int>& rowsToDescribe) override;
    // JUCE 7 lets every list row drag leave the window; the browser offers the files as copies.

private:
    juce::File fileAt (int row) const;

    PresetStorage& storage;
    juce::ListBox* listBox = nullptr;
    const PhosphorTheme* theme = nullptr;
};

/** The list box of the preset browser: no background, an outline that joins the tree's, and keys
    handed to its owner. */
class MListBox : public juce::ListBox
{
public:
    explicit MListBox (MListBoxModel& model);

    void setTheme (const PhosphorTheme* newTheme) noexcept { theme = newTheme; }

    /** Handles a key; returns whether it was used. Keys it does not use travel on to the parent
        components. */
    std::function<bool (const juce::KeyPress&)> keyCallback;

    void paint (juce::Graphics&) override {}
    void paintOverChildren (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress& key) override;
    bool keyStateChanged (bool) override { return false; }

private:
    const PhosphorTheme* theme = nullptr;
};
