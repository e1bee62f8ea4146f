/*
 * Draws and drives the preset browser's folder tree. MTreeViewItem reads each folder's sub-folders
 * from disk through PresetLibrary when asked or opened. It hands selections to the browser and
 * drags and drops to the preset storage, all through the Shared record that every item of one tree
 * holds. LookAndFeel_MTree draws the open and close chevrons, and MTreeView paints only an outline
 * over its items and passes keys to its owner's callback. FavoritesTreeItem reuses the item with
 * its own painting and selection callback.
 */
#include "MTreeView.h"

#include "ButtonLAF.h"
#include "PresetLibrary.h"
#include "PresetStorage.h"
#include "gui/PhosphorTheme.h"

//==============================================================================
MTreeView::MTreeView()
{
    // The root is the hidden super-root, so its children appear as the top level.
    setRootItemVisible (false);
    // Folders start closed, so sub-folders are listed from disk only when a folder is opened.
    setDefaultOpenness (false);
    setMultiSelectEnabled (false);
}

bool MTreeView::keyPressed (const juce::KeyPress& key)
{
    // With no callback, or when the callback declines, the key is reported unused and travels on
    // to the parent components; the framework's own navigation runs only if the callback calls
    // navigate.
    return keyCallback != nullptr && keyCallback (key);
}

void MTreeView::paintOverChildren (juce::Graphics& g)
{
    // A half-transparent outline in the theme's colour at 0.7, or light grey while no theme is
    // set.
    g.setColour (theme != nullptr ? theme->getColour (0.7f).withAlpha ((juce::uint8) 0x80)
                                  : juce::Colour (0xffd3d3d3).withAlpha ((juce::uint8) 0x80));
    // Wider than the view, so that its right edge is not drawn and the outline joins the list's.
    g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, 1.1f * (float) getWidth(), (float) getHeight()), 1.0f);
}

//==============================================================================
void LookAndFeel_MTree::drawTreeviewPlusMinusBox (juce::Graphics& g, const juce::Rectangle<float>& area, juce::Colour,
                                                  bool isOpen, bool isMouseOver)
{
    const float cx = area.getCentreX(), cy = area.getCentreY();
    // Half-size of the chevron: in an 18 by 18 box s is 6.3, so the open chevron spans 12.6 pixels
    // across.
    const float s = 0.35f * juce::jmin (area.getWidth(), area.getHeight());

    juce::Path chevron;

    // Open points down as a V through the centre; closed points right.
    if (isOpen)
    {
        chevron.startNewSubPath (cx - s, cy - 0.5f * s);
        chevron.lineTo (cx, cy + 0.6f * s);
        chevron.lineTo (cx + s, cy - 0.5f * s);
    }
    else
    {
        chevron.startNewSubPath (cx - 0.4f * s, cy - s);
        chevron.lineTo (cx + 0.6f * s, cy);
        chevron.lineTo (cx - 0.4f * s, cy + s);
    }

    // Slightly dimmed unless the mouse is over it.
    g.setColour (LAFs::themeColour (theme, 0.85f, juce::Colours::white).withAlpha (isMouseOver ? 1.0f : 0.9f));
    g.strokePath (chevron, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

//==============================================================================
MTreeViewItem::MTreeViewItem (const juce::File& f, std::shared_ptr<Shared> s) :
    folder (f),
    shared (std::move (s))
{
}

bool MTreeViewItem::mightContainSubItems()
{
    // Asked of the disk each time, so a folder whose sub-folders were all removed loses its open
    // button.
    return ! PresetLibrary::listSubfolders (folder).isEmpty();
}

void MTreeViewItem::refreshSubItems()
{
    // Sub-folders that were open before stay open (their children are listed afresh as they open).
    const OpennessRestorer keepOpenness (*this);
    // The restorer records openness by unique name (the full path) before the clear and reapplies
    // it when it leaves scope, so sub-folders that come back keep their state.
    clearSubItems();

    for (const auto& sub : PresetLibrary::listSubfolders (folder))
        addSubItem (new MTreeViewItem (sub, shared));
}

void MTreeViewItem::itemOpennessChanged (bool isNowOpen)
{
    // Closing keeps the children; only opening lists them again.
    if (isNowOpen)
        refreshSubItems();
}

juce::Colour MTreeViewItem::textColour() const
{
    return LAFs::themeColour (shared->theme, 0.85f, juce::Colours::white);
}

void MTreeViewItem::paintItem (juce::Graphics& g, int width, int height)
{
    // Falls back to 8 when the item is not in a view or the view reports a negative indent. With a
    // width of 200 and an indent of 18, the guide line is at x 9 and the name fills 23 to 200.
    auto indent = getOwnerView() != nullptr ? getOwnerView()->getIndentSize() : 8;
    if (indent < 0)
        indent = 8;

    g.setColour (LAFs::themeColour (shared->theme, 0.85f, juce::Colours::white).withAlpha ((juce::uint8) 0x66));
    g.fillRect (indent / 2, 0, 1, height);

    g.setColour (textColour());
    g.setFont (LAFs::themeFont (shared->theme, 0.8f * (float) height));
    g.drawText (folder.getFileName(), indent + 5, 0, juce::jmax (0, width - indent - 5), height,
                juce::Justification::centredLeft, true);
}

void MTreeViewItem::itemClicked (const juce::MouseEvent&)
{
    // A click on the selected folder lists it again (it may have changed on disk).
    if (isSelected() && shared->onFolderSelected)
        shared->onFolderSelected (folder);
}

void MTreeViewItem::itemDoubleClicked (const juce::MouseEvent&)
{
    // Toggles only folders with sub-folders, so double-clicking a leaf does nothing.
    if (mightContainSubItems())
        setOpen (! isOpen());
}

void MTreeViewItem::itemSelectionChanged (bool isNowSelected)
{
    // Only a newly selected item reports here; the click handler above covers repeated clicks on
    // the selected one.
    if (isNowSelected && shared->onFolderSelected)
        shared->onFolderSelected (folder);
}

juce::var MTreeViewItem::getDragSourceDescription()
{
    // This description is what the storage's isInterestedInDragSource and itemDropped later
    // receive as details.description.
    return PresetLibrary::describeDraggedFolder (folder);
}

bool MTreeViewItem::isInterestedInFileDrag (const juce::StringArray& files)
{
    // Without a storage every drop is refused.
    return shared->storage != nullptr && shared->storage->isInterestedInFileDrag (files, folder);
}

void MTreeViewItem::filesDropped (const juce::StringArray& files, int)
{
    // Files from other applications are always copied in, never moved.
    if (shared->storage != nullptr)
        shared->storage->filesDropped (files, folder);
}

bool MTreeViewItem::isInterestedInDragSource (const juce::DragAndDropTarget::SourceDetails& details)
{
    return shared->storage != nullptr && shared->storage->isInterestedInDragSource (details.description, folder);
}

void MTreeViewItem::itemDropped (const juce::DragAndDropTarget::SourceDetails& details, int)
{
    // Shift held when the drag ends copies; otherwise the presets or the folder move.
    const bool copy = juce::ModifierKeys::currentModifiers.isShiftDown();

    if (shared->storage != nullptr)
        shared->storage->itemDropped (details.description, folder, copy);
}

//==============================================================================
void FavoritesTreeItem::paintItem (juce::Graphics& g, int width, int height)
{
    g.setColour (textColour());
    g.setFont (LAFs::themeFont (shared->theme, 0.9f * (float) height));
    // The text starts at 12% of the width, 24 pixels for a 200-pixel row, in a larger font than
    // folder names and with no guide line.
    const int x = (int) (0.12f * (float) width);
    g.drawText ("Favorites", x, 0, juce::jmax (0, width - x), height, juce::Justification::centredLeft, true);
}

void FavoritesTreeItem::itemClicked (const juce::MouseEvent&)
{
    // Mirrors the folder item: a click on the already selected entry lists the favourites again.
    if (isSelected() && shared->onFavouritesSelected)
        shared->onFavouritesSelected();
}

void FavoritesTreeItem::itemSelectionChanged (bool isNowSelected)
{
    if (isNowSelected && shared->onFavouritesSelected)
        shared->onFavouritesSelected();
}
