#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class PhosphorTheme;
class PresetStorage;

/** The folder tree of the preset browser: the framework's tree view without a background, with an
    outline that joins the list beside it, and keys handed to its owner. Drops onto a folder and
    folder drags are asked of the items (MTreeViewItem), which ask the preset storage. */
class MTreeView : public juce::TreeView
{
public:
    MTreeView();

    void setTheme (const PhosphorTheme* newTheme) noexcept { theme = newTheme; }
    const PhosphorTheme* getTheme() const noexcept { return theme; }

    /** Handles a key; returns whether it was used. Keys it does not use travel on to the parent
        components (the browser's Command-S, the host's shortcuts). */
    std::function<bool (const juce::KeyPress&)> keyCallback;

    /** The framework's own navigation (up, down, home, end, page up and down, return). */
    bool navigate (const juce::KeyPress& key) { return juce::TreeView::keyPressed (key); }

    bool keyPressed (const juce::KeyPress& key) override;
    void paint (juce::Graphics&) override {}
    void paintOverChildren (juce::Graphics&) override;

    JUCE_DECLARE_NON_COPYABLE (MTreeView)

private:
    const PhosphorTheme* theme = nullptr;
};

/** The tree's look: chevrons for the open/close buttons, no connecting lines. */
class LookAndFeel_MTree : public juce::LookAndFeel_V4
{
public:
    void setTheme (const PhosphorTheme* newTheme) noexcept { theme = newTheme; }

    void drawTreeviewPlusMinusBox (juce::Graphics&, const juce::Rectangle<float>& area, juce::Colour backgroundColour,
                                   bool isOpen, bool isMouseOver) override;
    bool areLinesDrawnForTreeView (juce::TreeView&) override { return false; }
    int getTreeViewIndentSize (juce::TreeView&) override { return 18; }

private:
    const PhosphorTheme* theme = nullptr;
};

/** One folder of the tree. Its children are the folder's visible sub-folders, listed afresh
    every time it opens (keeping the openness of those that were open before). */
class MTreeViewItem : public juce::TreeViewItem
{
public:
    /** What every item of one tree shares with the browser that built it. */
    struct Shared
    {
        PresetStorage* storage = nullptr;
        const PhosphorTheme* theme = nullptr;
        int itemHeight = 20;
        /** A folder was selected (click, keys or programmatically). */
        std::function<void (const juce::File&)> onFolderSelected;
        /** The favourites entry was selected. */
        std::function<void()> onFavouritesSelected;
    };

    MTreeViewItem (const juce::File& folder, std::shared_ptr<Shared> shared);

    const juce::File& getFolder() const noexcept { return folder; }

    /** Lists the sub-folders again, keeping the openness of the ones that stay. */
    void refreshSubItems();

    bool mightContainSubItems() override;
    juce::String getUniqueName() const override { return folder.getFullPathName(); }
    void itemOpennessChanged (bool isNowOpen) override;
    int getItemWidth() const override { return -1; }
    int getItemHeight() const override { return shared->itemHeight; }
    bool canBeSelected() const override { return true; }
    void paintItem (juce::Graphics&, int width, int height) override;
    void itemClicked (const juce::MouseEvent&) override;
    void itemDoubleClicked (const juce::MouseEvent&) override;
    void itemSelectionChanged (bool isNowSelected) override;
    juce::String getTooltip() override { return {}; }

    juce::var getDragSourceDescription() override;
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int insertIndex) override;
    bool isInterestedInDragSource (const juce::DragAndDropTarget::SourceDetails&) override;
    void itemDropped (const juce::DragAndDropTarget::SourceDetails&, int insertIndex) override;

protected:
    juce::Colour textColour() const;

    juce::File folder;
    std::shared_ptr<Shared> shared;
};

/** The hidden root of the tree; the browser adds its two children. */
class SuperRootItem : public MTreeViewItem
{
public:
    explicit SuperRootItem (std::shared_ptr<Shared> s) :
        MTreeViewItem ({}, std::move (s))
    {
    }

    bool mightContainSubItems() override { return true; }
    juce::String getUniqueName() const override { return "superRoot"; }
    void itemOpennessChanged (bool) override {}
    void itemSelectionChanged (bool) override {}
    juce::var getDragSourceDescription() override { return {}; }
    bool isInterestedInFileDrag (const juce::StringArray&) override { return false; }
    bool isInterestedInDragSource (const juce::DragAndDropTarget::SourceDetails&) override { return false; }
};

/** The "Favorites" entry: lists the favourite presets, never has children, takes no drops. */
class FavoritesTreeItem : public MTreeViewItem
{
public:
    explicit FavoritesTreeItem (std::shared_ptr<Shared> s) :
        MTreeViewItem ({}, std::move (s))
    {
    }

    bool mightContainSubItems() override { return false; }
    juce::String getUniqueName() const override { return "virtual:FAVORITES"; }
    void itemOpennessChanged (bool) override {}
    void paintItem (juce::Graphics&, int width, int height) override;
    void itemClicked (const juce::MouseEvent&) override;
    void itemSelectionChanged (bool isNowSelected) override;
    juce::var getDragSourceDescription() override { return {}; }
    bool isInterestedInFileDrag (const juce::StringArray&) override { return false; }
    bool isInterestedInDragSource (const juce::DragAndDropTarget::SourceDetails&) override { return false; }
};
