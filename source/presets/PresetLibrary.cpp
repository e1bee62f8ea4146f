/*
 * Builds the listings and text the preset browser uses: one folder's presets, the favourites, the
 * sub-folders, an indented text tree, and the var descriptions a drag carries. listFolder and
 * listSubfolders read the directory afresh on every call and keep no state. describeTree walks the
 * tree by recursing through describeFolder, which at each level lists sub-folders before presets.
 * The drag descriptions are plain DynamicObject vars whose "kind" tells a drop target which shape
 * to expect: "files" with a "paths" array, or "dir" with one "path".
 */
#include "PresetLibrary.h"

#include "FileSafety.h"
#include "PresetFile.h"

namespace PresetLibrary
{
namespace
{
    // A stable sort, so two names equal ignoring case ("Take" and "take") keep the order the
    // directory search returned them in.
    void sortByName (juce::Array<juce::File>& files)
    {
        std::stable_sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
                          { return a.getFileNameWithoutExtension().compareIgnoreCase (b.getFileNameWithoutExtension()) < 0; });
    }

    // Appends to text rather than returning a string, so the whole recursion shares one buffer;
    // depth sets the indent at two spaces a level.
    void describeFolder (const juce::File& folder, const juce::StringArray& favourites, int depth, juce::String& text)
    {
        const juce::String indent = juce::String::repeatedString ("  ", depth);

        for (const auto& sub : listSubfolders (folder))
        {
            text << indent << sub.getFileName() << "/";

            // A linked folder is named but never entered, so a link pointing back up the tree
            // cannot make the recursion endless.
            if (FileSafety::isLink (sub))
                text << " (link, not followed)\n";
            else
            {
                text << "\n";
                describeFolder (sub, favourites, depth + 1, text);
            }
        }

        // A favourite is matched by the exact full path string, so the same file reached by
        // another spelling of its path is not marked.
        for (const auto& preset : listFolder (folder))
            text << indent << (favourites.contains (preset.getFullPathName()) ? "* " : "  ")
                 << preset.getFileNameWithoutExtension() << "\n";
    }
}   // namespace

juce::Array<juce::File> listFolder (const juce::File& folder)
{
    juce::Array<juce::File> defaults, others;

    if (! folder.isDirectory())
        return {};

    // Files only, one level deep: sub-folders are neither listed nor searched.
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*"))
    {
        // Hidden files, and FIFOs or devices named like a preset, are no presets.
        if (file.getFileName().startsWithChar ('.') || ! PresetFile::hasPresetExtension (file) || ! FileSafety::isRegularFile (file))
            continue;

        (PresetFile::isDefaultPreset (file) ? defaults : others).add (file);
    }

    // Each group is sorted on its own and the Default ones come first: "beta", "Default", "Alpha"
    // gives Default, Alpha, beta.
    sortByName (defaults);
    sortByName (others);
    defaults.addArray (others);
    return defaults;
}

juce::Array<juce::File> listFavourites (const juce::StringArray& paths)
{
    juce::Array<juce::File> files;

    for (const auto& path : paths)
    {
        // A relative path would resolve against the current working directory, so it is skipped
        // rather than guessed.
        if (! juce::File::isAbsolutePath (path))
            continue;

        const juce::File file (path);

        if (file.existsAsFile() && PresetFile::hasPresetExtension (file))
            files.add (file);
    }

    sortByName (files);
    return files;
}

juce::Array<juce::File> listSubfolders (const juce::File& folder)
{
    juce::Array<juce::File> folders;

    if (! folder.isDirectory())
        return {};

    // Both names starting with a full stop and folders the system marks hidden are left out.
    for (const auto& sub : folder.findChildFiles (juce::File::findDirectories, false, "*", juce::File::FollowSymlinks::no))
        if (! sub.getFileName().startsWithChar ('.') && ! sub.isHidden())
            folders.add (sub);

    std::stable_sort (folders.begin(), folders.end(), [] (const juce::File& a, const juce::File& b)
                      { return a.getFileName().compareNatural (b.getFileName(), false) < 0; });

    return folders;
}

juce::String describeTree (const juce::File& root, const juce::StringArray& favourites)
{
    juce::String text;
    text << root.getFullPathName() << "\n";
    describeFolder (root, favourites, 1, text);
    return text;
}

juce::var describeDraggedPresets (const juce::Array<juce::File>& files)
{
    // An empty selection gives void like a bad one, so no drag starts.
    if (files.isEmpty())
        return {};

    juce::Array<juce::var> paths;

    for (const auto& file : files)
    {
        // One file without the extension voids the whole description rather than dragging only the
        // rest.
        if (! PresetFile::hasPresetExtension (file))
            return {};

        paths.add (file.getFullPathName());
    }

    auto description = std::make_unique<juce::DynamicObject>();
    description->setProperty ("kind", "files");
    description->setProperty ("paths", paths);
    // The var takes over the reference-counted object released from the unique_ptr.
    return juce::var (description.release());
}

juce::var describeDraggedFolder (const juce::File& folder)
{
    if (! folder.isDirectory())
        return {};

    auto description = std::make_unique<juce::DynamicObject>();
    description->setProperty ("kind", "dir");
    description->setProperty ("path", folder.getFullPathName());
    return juce::var (description.release());
}
}   // namespace PresetLibrary
