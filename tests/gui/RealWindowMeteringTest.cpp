// The metering row in a real window while audio runs on another thread: the displays tick on
// their own timers, read the processor's published readings and repaint through a real peer.
// scripts/run-window-tests.sh runs this under a virtual X server; without a display it skips.
#include <gtest/gtest.h>

#include "MeterDisplayRig.h"
#include "engine/ParameterIds.h"
#include "gui/MeteringWiring.h"
#include "metering/MeterRig.h"

#include <atomic>
#include <thread>

TEST (RealWindowMetering, DisplaysFollowRunningAudioOnTheirTimers)
{
    if (! GuiTestRig::hasWindowDisplay())
        GTEST_SKIP() << "no display: scripts/run-window-tests.sh runs this under Xvfb";

    MeterDisplayRig rig;
    MeterRig::Rig audio;
    audio.set (ParameterIds::gain, 12.0f);

    LoudnessPanelRefresh refresh;
    juce::Component window;
    MeteringRegion region (rig.theme);
    window.setSize (760, 379);
    window.addAndMakeVisible (region);
    region.setBounds (window.getLocalBounds());
    MeteringWiring::connect (region, *audio, refresh);

    window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    window.setVisible (true);

    std::atomic<bool> running{true};
    std::thread audioThread ([&]
                             {
        while (running.load())
            audio.block (MeterRig::tone (-3.0)); });

    GuiTestRig::pumpMessages (800);
    running = false;
    audioThread.join();
    GuiTestRig::pumpMessages (120);

    EXPECT_GT (region.inputMeter.peakHold[0], -6.0f);
    EXPECT_LT (region.grStrip.column (GRStrip::numColumns - 1).sustained, 0.0f);
    EXPECT_GT (region.loudnessPanel.lufsM, -140.0f);
    EXPECT_LT (region.loudnessPanel.grSlow, 0.0f);

    window.removeFromDesktop();
}
