#pragma once

#include "controls/LoudnessPanelRefresh.h"
#include "controls/MeteringRegion.h"

class PluginProcessor;

/** How the editor connects the metering row to the processor: every callback reads the
    processor's published readings (single atomic words) or calls one of its message-thread
    operations. The displays themselves never hold the processor. */
namespace MeteringWiring
{
/** One copy of the readings the loudness panel shows. */
LoudnessPanelRefresh::Readings readLoudness (PluginProcessor& processor);

/** Installs the input meter's, GR strip's and loudness panel's callbacks and restores the
    strip's stored depth. The panel's refresh also drops a refused MATCH switch; afterRefresh,
    when set, runs after each panel refresh (the knobs' suggestion and highlight, the header's
    layout text). refresh must outlive the region's callbacks. The hover texts are left to the
    caller. */
void connect (MeteringRegion& region, PluginProcessor& processor, LoudnessPanelRefresh& refresh,
              std::function<void()> afterRefresh = {});
} // namespace MeteringWiring
