// Loads the built plug-in bundles with JUCE's own hosting code, as a DAW would: the plug-in must
// load, report its latency and parameters, process audio and round-trip its state.
#include "HostXErrors.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <thread>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow", "-Wnon-virtual-dtor", "-Wunused-parameter", "-Wextra-semi")
#include <juce_audio_processors/format_types/pslextensions/ipslgainreduction.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstunits.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

namespace
{
juce::String vst3Path, lv2Path;

std::unique_ptr<juce::AudioPluginInstance> load (juce::AudioPluginFormat& format, const juce::String& path)
{
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, path);
    if (found.isEmpty())
        return nullptr;

    juce::String error;
    auto instance = format.createInstanceFromDescription (*found[0], 48000.0, 512, error);
    EXPECT_TRUE (error.isEmpty()) << error;
    return instance;
}

juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& p, const juce::String& name)
{
    for (auto* param : p.getParameters())
        if (param->getName (100) == name)
            return param;
    return nullptr;
}

void checkInstance (juce::AudioPluginInstance& plugin, juce::AudioPluginFormat& format, const juce::String& path,
                    bool expectGainReductionMeter)
{
    EXPECT_EQ (plugin.getName(), "T73 Olvex");

    for (const char* name : { "Gain", "Composure", "Grip", "Energy", "Foresight", "Ceiling", "Trim", "Bypass", "Match" })
        EXPECT_NE (findParameter (plugin, name), nullptr) << name;
    EXPECT_EQ (findParameter (plugin, "Gain Reduction") != nullptr, expectGainReductionMeter);

    plugin.setPlayConfigDetails (2, 2, 48000.0, 512);
    plugin.prepareToPlay (48000.0, 512);

    // A loud sine, driven well above the -1 dB ceiling: it must come out finite and held down.
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    float peak = 0.0f, settledPeak = 0.0f;
    for (int block = 0; block < 100; ++block)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                buffer.setSample (ch, i, 1.8f * std::sin (0.0573f * (float) (block * 512 + i)));
        plugin.processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
        peak = std::max (peak, buffer.getMagnitude (0, 512));
        if (block >= 90)
            settledPeak = std::max (settledPeak, buffer.getMagnitude (0, 512));
    }
    // The input peaks at +5.1 dBFS: no block may come out above the -1 dB ceiling (a little
    // margin for the way down from 8x). The skyhook then pulls this loud steady sine toward
    // 16 LU under the ceiling: over the last blocks its peak settles near -21 dBFS.
    const auto dB = [] (float gain)
    { return 20.0f * std::log10 (gain); };
    EXPECT_LT (dB (peak), -1.0f + 0.1f);
    EXPECT_NEAR (dB (settledPeak), -21.0f, 2.0f);

    // LV2 reports latency through a port that is read while running, so ask after processing.
    EXPECT_EQ (plugin.getLatencySamples(), 3);

    // State: move a parameter, save, load into a fresh instance. Some formats deliver parameter
    // changes with the next block, so run one before saving and after restoring.
    auto* trim = findParameter (plugin, "Trim");
    ASSERT_NE (trim, nullptr);
    trim->setValueNotifyingHost (0.25f);
    plugin.processBlock (buffer, midi);
    plugin.releaseResources();
    juce::MemoryBlock state;
    plugin.getStateInformation (state);
    EXPECT_GT (state.getSize(), 0u);

    auto second = load (format, path);
    ASSERT_NE (second, nullptr);
    second->setPlayConfigDetails (2, 2, 48000.0, 512);
    second->prepareToPlay (48000.0, 512);
    second->setStateInformation (state.getData(), (int) state.getSize());
    second->processBlock (buffer, midi);
    auto* trim2 = findParameter (*second, "Trim");
    ASSERT_NE (trim2, nullptr);
    EXPECT_NEAR (trim2->getValue(), trim->getValue(), 1.0e-4);
}
}   // namespace

TEST (HostLoad, Vst3)
{
    juce::VST3PluginFormat format;
    auto plugin = load (format, vst3Path);
    ASSERT_NE (plugin, nullptr) << vst3Path;
    checkInstance (*plugin, format, vst3Path, true);
}

/** Asks an interface of a VST3 object and checks it is the gain-reduction face. */
void expectGainReductionFace (Steinberg::FUnknown& object, const char* side)
{
    void* obj = nullptr;
    ASSERT_EQ (object.queryInterface (Presonus::IGainReductionInfo_iid, &obj), Steinberg::kResultOk) << side;
    ASSERT_NE (obj, nullptr) << side;
    auto* info = static_cast<Presonus::IGainReductionInfo*> (obj);
    EXPECT_LE (info->getGainReductionValueInDb(), 0.0) << side;
    info->release();
}

TEST (HostLoad, Vst3GainReductionFromProcessorAndControllerAndANamedProgram)
{
    juce::VST3PluginFormat format;
    auto plugin = load (format, vst3Path);
    ASSERT_NE (plugin, nullptr) << vst3Path;

    struct ComponentFinder : juce::ExtensionsVisitor
    {
        Steinberg::Vst::IComponent* component = nullptr;
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
    } finder;
    plugin->getExtensions (finder);
    ASSERT_NE (finder.component, nullptr);

    // A host that follows JUCE's and most DAWs' habit asks the audio-processor component.
    expectGainReductionFace (*finder.component, "component");

    // A host that follows PreSonus' header asks the edit controller. Make one from the bundle's
    // factory and connect it to the component, as a host does.
    Steinberg::TUID controllerId {};
    ASSERT_EQ (finder.component->getControllerClassId (controllerId), Steinberg::kResultOk);

    const auto binaries = juce::File (vst3Path).getChildFile ("Contents").findChildFiles (juce::File::findFiles, true, "*.so");
    ASSERT_FALSE (binaries.isEmpty()) << vst3Path;
    const auto binary = binaries.getFirst();
    juce::DynamicLibrary library;
    ASSERT_TRUE (library.open (binary.getFullPathName())) << binary.getFullPathName();
    using GetFactory = Steinberg::IPluginFactory* (*) ();
    auto getFactory = reinterpret_cast<GetFactory> (library.getFunction ("GetPluginFactory"));
    ASSERT_NE (getFactory, nullptr);
    auto* factory = getFactory();
    ASSERT_NE (factory, nullptr);

    void* made = nullptr;
    ASSERT_EQ (factory->createInstance (controllerId, Steinberg::Vst::IEditController_iid, &made), Steinberg::kResultOk);
    auto* controller = static_cast<Steinberg::Vst::IEditController*> (made);

    void* points[2] {};
    ASSERT_EQ (finder.component->queryInterface (Steinberg::Vst::IConnectionPoint_iid, &points[0]), Steinberg::kResultOk);
    ASSERT_EQ (controller->queryInterface (Steinberg::Vst::IConnectionPoint_iid, &points[1]), Steinberg::kResultOk);
    auto* componentPoint = static_cast<Steinberg::Vst::IConnectionPoint*> (points[0]);
    auto* controllerPoint = static_cast<Steinberg::Vst::IConnectionPoint*> (points[1]);
    controllerPoint->connect (componentPoint);

    expectGainReductionFace (*controller, "edit controller");

    // The program list the wrapper publishes for the one program: its entry has a name (a
    // validator's program scan refuses a nameless one).
    void* units = nullptr;
    ASSERT_EQ (controller->queryInterface (Steinberg::Vst::IUnitInfo_iid, &units), Steinberg::kResultOk);
    auto* unitInfo = static_cast<Steinberg::Vst::IUnitInfo*> (units);
    ASSERT_EQ (unitInfo->getProgramListCount(), 1);
    Steinberg::Vst::ProgramListInfo list {};
    ASSERT_EQ (unitInfo->getProgramListInfo (0, list), Steinberg::kResultOk);
    EXPECT_EQ (list.programCount, 1);
    Steinberg::Vst::String128 programName {};
    ASSERT_EQ (unitInfo->getProgramName (list.id, 0, programName), Steinberg::kResultOk);
    EXPECT_EQ (juce::String (juce::CharPointer_UTF16 ((juce::CharPointer_UTF16::CharType*) programName)), "Default");
    unitInfo->release();

    controllerPoint->disconnect (componentPoint);
    controllerPoint->release();
    componentPoint->release();
    controller->release();
    factory->release();
}

TEST (HostLoad, Lv2)
{
    // LV2 hosts scan a search path for bundles and name plug-ins by URI.
    juce::LV2PluginFormat format;
    const juce::String uri = "https://verndale.audio/plugins/t73-olvex";
    const auto found = format.searchPathsForPlugins (juce::FileSearchPath (juce::File (lv2Path).getParentDirectory().getFullPathName()),
                                                     true, false);
    ASSERT_TRUE (found.contains (uri)) << found.joinIntoString (", ");
    auto plugin = load (format, uri);
    ASSERT_NE (plugin, nullptr) << lv2Path;
    checkInstance (*plugin, format, uri, false);
}

namespace
{
/** Feeds a running plug-in a quiet sine on a thread of its own, block by block in real time. */
class AudioRunner
{
public:
    explicit AudioRunner (juce::AudioPluginInstance& p) :
        plugin (p)
    {
        plugin.setPlayConfigDetails (2, 2, 48000.0, 512);
        plugin.prepareToPlay (48000.0, 512);
        thread = std::thread ([this]
                              { run(); });
    }

    ~AudioRunner()
    {
        running = false;
        thread.join();
        plugin.releaseResources();
    }

    std::atomic<int> blocks { 0 };

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        for (int n = 0; running; ++n)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                    buffer.setSample (ch, i, 0.5f * std::sin (0.0573f * (float) (n * 512 + i)));
            {
                const juce::ScopedLock lock (plugin.getCallbackLock());
                plugin.processBlock (buffer, midi);
            }
            ++blocks;
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
    }

    juce::AudioPluginInstance& plugin;
    std::atomic<bool> running { true };
    std::thread thread;
};

/** The host's window around an editor. It opens at the editor's size; after that the window
    manager's size stands and the editor keeps its own size inside it, as a DAW's plug-in window
    does. A window that refits itself to the editor on every change fights a manager that imposes
    a size (matchbox gives every window the whole screen): the manager enlarges the window, the
    editor follows and stops at its limits, the window shrinks to fit, the manager enlarges it
    again, thousands of times a second, and the host stalls in that exchange. */
struct PluginWindow : juce::DocumentWindow
{
    explicit PluginWindow (juce::AudioProcessorEditor* editor) :
        juce::DocumentWindow ("T73 Olvex", juce::Colours::black, juce::DocumentWindow::closeButton)
    {
        setUsingNativeTitleBar (true);
        const auto editorSize = editor->getBounds();
        setContentOwned (editor, false);
        setContentComponentSize (editorSize.getWidth(), editorSize.getHeight());
        setTopLeftPosition (60, 60);
        setVisible (true);
    }
    void closeButtonPressed() override {}
};

/** Counts the size changes of a component it must not outlive. */
struct ResizeCounter : juce::ComponentListener
{
    explicit ResizeCounter (juce::Component& c) :
        component (c)
    {
        component.addComponentListener (this);
    }
    ~ResizeCounter() override { component.removeComponentListener (this); }

    void componentMovedOrResized (juce::Component&, bool, bool wasResized) override
    {
        if (wasResized)
            ++count;
    }

    juce::Component& component;
    int count = 0;
};

void pump (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

/** Opens the editor in a window, resizes it across its limits, closes it; twenty times, while
    audio runs. The editor must come up at its design size, honour the limits the display gives
    (1920 x 1080 under the test's X server) and leave no window behind. */
void openAndCloseEditors (juce::AudioPluginInstance& plugin, bool hostResizes)
{
    ASSERT_NE (std::getenv ("DISPLAY"), nullptr) << "needs an X server (tests/host/with-display.sh)";
    ASSERT_TRUE (plugin.hasEditor());
    AudioRunner audio (plugin);
    const int windowsBefore = juce::Desktop::getInstance().getNumComponents();

    for (int cycle = 1; cycle <= 20; ++cycle)
    {
        auto* editor = plugin.createEditorIfNeeded();
        ASSERT_NE (editor, nullptr) << cycle;
        if (cycle == 1)
        {
            // Before the window manager has had a say (matchbox gives windows the whole screen).
            EXPECT_EQ (editor->getWidth(), 780);
            EXPECT_EQ (editor->getHeight(), 577);
        }
        {
            PluginWindow window (editor);
            const ResizeCounter editorResizes (*editor);
            pump (cycle == 1 ? 500 : 100);
            EXPECT_TRUE (editor->isShowing()) << cycle;

            if (hostResizes)
            {
                for (const auto request : { juce::Rectangle<int> (100, 100), juce::Rectangle<int> (4000, 4000),
                                            juce::Rectangle<int> (1170, 866) })
                {
                    editor->setSize (request.getWidth(), request.getHeight());
                    pump (80);
                    EXPECT_GE (editor->getWidth(), 624) << cycle;
                    EXPECT_LE (editor->getWidth(), 1728) << cycle;
                    EXPECT_GE (editor->getHeight(), 462) << cycle;
                    EXPECT_LE (editor->getHeight(), 972) << cycle;
                }
            }

            // Each request settles in a few steps; a host and an editor that keep answering each
            // other's size changes never do.
            EXPECT_LT (editorResizes.count, 100) << cycle;

            // JUCE 7.0.5's XEmbed host code answers a ConfigureNotify with an asynchronous call
            // that holds a plain pointer to itself; let those calls run before the window goes.
            window.setVisible (false);
            pump (150);
        }
        pump (50);
        EXPECT_EQ (plugin.getActiveEditor(), nullptr) << cycle;
    }

    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), windowsBefore);
    EXPECT_GT (audio.blocks.load(), 20);
    for (const auto& error : HostXErrors::seen())
        std::cout << "X error, passed over: " << error << "\n";
}
}   // namespace

TEST (HostEditor, Vst3)
{
    juce::VST3PluginFormat format;
    auto plugin = load (format, vst3Path);
    ASSERT_NE (plugin, nullptr) << vst3Path;
    openAndCloseEditors (*plugin, true);
}

TEST (HostEditor, Lv2)
{
    juce::LV2PluginFormat format;
    format.searchPathsForPlugins (juce::FileSearchPath (juce::File (lv2Path).getParentDirectory().getFullPathName()), true, false);
    auto plugin = load (format, "https://verndale.audio/plugins/t73-olvex");
    ASSERT_NE (plugin, nullptr) << lv2Path;
    openAndCloseEditors (*plugin, false);
}

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    if (argc < 3)
    {
        std::cerr << "usage: olvex_host_tests VST3_BUNDLE LV2_BUNDLE\n";
        return 2;
    }
    vst3Path = argv[1];
    lv2Path = argv[2];

    HostXErrors::installForProcess();
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
