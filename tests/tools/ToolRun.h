#pragma once

#include "RenderTool.h"

#include <juce_core/juce_core.h>

#include <sstream>
#include <string>

/** One run of the renderer's command line in this process, with what it printed. */
struct ToolRun
{
    int status = -1;
    std::string out, err;
};

inline ToolRun runTool (const juce::StringArray& args)
{
    std::ostringstream out, err;
    ToolRun r;
    r.status = OlvexRender::run (args, out, err);
    r.out = out.str();
    r.err = err.str();
    return r;
}
