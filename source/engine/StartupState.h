#pragma once

class PluginProcessor;

/** What a new processor starts from before the host restores anything. The engine knows nothing
    of preset files: the preset library registers the user's Default preset here when it is
    loaded, and the processor's constructor calls it (not under AAX, where the editor does it when
    it is first opened). With nothing registered a processor keeps its built-in defaults. */
namespace StartupState
{
using Loader = void (*) (PluginProcessor&);

void setLoader (Loader loader) noexcept;
Loader getLoader() noexcept;
}   // namespace StartupState
