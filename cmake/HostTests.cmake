# Loads the built VST3 and LV2 bundles through hosting code the project did not write: JUCE's own
# plug-in hosting (a separate executable, so the plug-in itself carries no hosting code) and
# Debian's lilv tools.
find_package (X11 REQUIRED)

juce_add_console_app (olvex_host_tests PRODUCT_NAME "olvex_host_tests")
target_sources (olvex_host_tests PRIVATE tests/host/HostLoadTest.cpp tests/host/HostXErrors.cpp)
target_compile_definitions (olvex_host_tests PRIVATE
    JUCE_PLUGINHOST_VST3=1
    JUCE_PLUGINHOST_LV2=1
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_STANDALONE_APPLICATION=1
    JUCE_MODAL_LOOPS_PERMITTED=1)
target_link_libraries (olvex_host_tests PRIVATE
    juce::juce_audio_processors
    juce::juce_recommended_config_flags
    GTest::gtest
    X11::X11)

add_dependencies (olvex_host_tests T73Olvex_VST3 T73Olvex_LV2)

set (OLVEX_ARTEFACTS "${CMAKE_BINARY_DIR}/T73Olvex_artefacts/$<CONFIG>")

add_test (NAME HostLoad.JuceHostsVst3AndLv2
          COMMAND olvex_host_tests
                  "${OLVEX_ARTEFACTS}/VST3/T73 Olvex.vst3"
                  "${OLVEX_ARTEFACTS}/LV2/T73 Olvex.lv2"
                  --gtest_filter=-HostEditor.*)
# A loaded plug-in creates its Default preset: in the build tree, never in the real library.
set_tests_properties (HostLoad.JuceHostsVst3AndLv2 PROPERTIES TIMEOUT 300
                      ENVIRONMENT "OLVEX_PRESETS_ROOT=${CMAKE_BINARY_DIR}/host-test-presets")

add_test (NAME HostLoad.LilvListsLv2Bundle
          COMMAND bash "${CMAKE_CURRENT_SOURCE_DIR}/tests/host/check_lv2_bundle.sh" "${OLVEX_ARTEFACTS}/LV2")
set_tests_properties (HostLoad.LilvListsLv2Bundle PROPERTIES TIMEOUT 120
                      ENVIRONMENT "OLVEX_PRESETS_ROOT=${CMAKE_BINARY_DIR}/host-test-presets")

# The editor in real windows: an X server (Xvfb) with a window manager, started around each run by
# tests/host/with-display.sh. The same executable writes the screenshots (scripts/screenshots.sh)
# and measures the editor's cost (--measure).
add_executable (olvex_editor_window
    tests/host/EditorWindowMain.cpp
    tests/host/EditorWindowTest.cpp
    tests/host/EditorWindowSupport.cpp
    tests/host/DemoPlayer.cpp
    tests/host/ScreenGrab.cpp
    tests/support/GuiTestRig.cpp
    tools/olvex-render/DemoProgramme.cpp)
target_compile_definitions (olvex_editor_window PRIVATE OLVEX_BINARY_DIR="${CMAKE_BINARY_DIR}")
target_include_directories (olvex_editor_window PRIVATE
    "${CMAKE_CURRENT_SOURCE_DIR}/tests" "${CMAKE_CURRENT_SOURCE_DIR}/tools/olvex-render")
target_link_libraries (olvex_editor_window PRIVATE T73Olvex olvex_warnings GTest::gtest X11::X11)
add_dependencies (olvex_editor_window T73Olvex_Standalone)

set (OLVEX_WITH_DISPLAY bash "${CMAKE_CURRENT_SOURCE_DIR}/tests/host/with-display.sh")

add_test (NAME EditorWindow.RealWindowsUnderXvfb
          COMMAND ${OLVEX_WITH_DISPLAY} $<TARGET_FILE:olvex_editor_window>
                  --standalone "${OLVEX_ARTEFACTS}/Standalone/T73 Olvex"
                  --snapshots "${CMAKE_BINARY_DIR}/gui-snapshots")
set_tests_properties (EditorWindow.RealWindowsUnderXvfb PROPERTIES TIMEOUT 150 RUN_SERIAL TRUE LABELS window)

# One process (and one X server) per format, so each format's window case stands and retries alone.
foreach (format Vst3 Lv2)
    add_test (NAME HostLoad.EditorInJuce${format}HostUnderXvfb
              COMMAND ${OLVEX_WITH_DISPLAY} $<TARGET_FILE:olvex_host_tests>
                      "${OLVEX_ARTEFACTS}/VST3/T73 Olvex.vst3"
                      "${OLVEX_ARTEFACTS}/LV2/T73 Olvex.lv2"
                      --gtest_filter=HostEditor.${format})
    set_tests_properties (HostLoad.EditorInJuce${format}HostUnderXvfb PROPERTIES TIMEOUT 150 RUN_SERIAL TRUE LABELS window
                          ENVIRONMENT "OLVEX_PRESETS_ROOT=${CMAKE_BINARY_DIR}/host-test-presets")
endforeach()

add_test (NAME Install.UserInstallPutsEverythingInPlace
          COMMAND bash "${CMAKE_CURRENT_SOURCE_DIR}/tests/host/check_install.sh" "${CMAKE_CURRENT_SOURCE_DIR}" "${CMAKE_BINARY_DIR}")
set_tests_properties (Install.UserInstallPutsEverythingInPlace PROPERTIES TIMEOUT 120)
