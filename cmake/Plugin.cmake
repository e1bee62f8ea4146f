# The plug-in. juce_add_plugin makes "T73Olvex" the shared-code library that holds all of the
# system's own code and the JUCE modules; the formats, the tests, the benchmarks and the tools link it.

set (OLVEX_FORMATS VST3 LV2 Standalone)
if (OLVEX_AAX_SDK_PATH)
    juce_set_aax_sdk_path ("${OLVEX_AAX_SDK_PATH}")
    list (APPEND OLVEX_FORMATS AAX)
endif()

set (OLVEX_LV2_URI "https://verndale.audio/plugins/t73-olvex")

# Written once here (the version once, in the project() call): the formats, the AAX declarations
# (cmake/AaxConfig.cmake) and the tests read these.
set (OLVEX_MANUFACTURER_CODE Vrnd)
set (OLVEX_PLUGIN_CODE T73o)
set (OLVEX_BUNDLE_ID com.verndale.t73olvex)

juce_add_plugin (T73Olvex
    PRODUCT_NAME "T73 Olvex"
    COMPANY_NAME "Verndale"
    COMPANY_WEBSITE "https://verndale.audio"
    BUNDLE_ID "${OLVEX_BUNDLE_ID}"
    DESCRIPTION "T73 Olvex"
    VERSION ${PROJECT_VERSION}
    PLUGIN_MANUFACTURER_CODE ${OLVEX_MANUFACTURER_CODE}
    PLUGIN_CODE ${OLVEX_PLUGIN_CODE}
    FORMATS ${OLVEX_FORMATS}
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS TRUE
    COPY_PLUGIN_AFTER_BUILD FALSE
    VST3_CATEGORIES Fx Dynamics Mastering
    AAX_IDENTIFIER ${OLVEX_BUNDLE_ID}
    AAX_CATEGORY ePlugInCategory_Dynamics ePlugInCategory_SoundField
    LV2URI "${OLVEX_LV2_URI}")

file (GLOB_RECURSE OLVEX_SOURCES CONFIGURE_DEPENDS
    "${CMAKE_CURRENT_SOURCE_DIR}/source/*.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/source/*.h")
target_sources (T73Olvex PRIVATE ${OLVEX_SOURCES})

include (cmake/CoreSources.cmake)
set_property (SOURCE ${OLVEX_CORE_SOURCES} APPEND PROPERTY COMPILE_OPTIONS ${OLVEX_CORE_WARNINGS})
include (cmake/Sanitizers.cmake)
target_include_directories (T73Olvex PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/source")

include (cmake/AaxConfig.cmake)

target_compile_definitions (T73Olvex
    PUBLIC
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_USE_FLAC=1
        JUCE_INCLUDE_FLAC_CODE=0
        JUCE_USE_OGGVORBIS=0
        JUCE_USE_MP3AUDIOFORMAT=0
        JucePlugin_LV2URI="${OLVEX_LV2_URI}"
        OLVEX_VERSION_STRING="${PROJECT_VERSION}")

# JUCE's modules are INTERFACE libraries that carry their sources: linked PUBLIC, every consumer
# (tests, tools, benchmarks) would compile JUCE again and hold a second copy of it. So the shared
# code links them PRIVATE, and hands its consumers only their headers and definitions.
set (OLVEX_JUCE_MODULES
    juce_core juce_events juce_data_structures juce_graphics juce_gui_basics juce_gui_extra
    juce_audio_basics juce_audio_devices juce_audio_formats juce_audio_processors juce_audio_utils)

target_link_libraries (T73Olvex
    PRIVATE
        olvex_warnings
        juce::juce_audio_utils
        juce::juce_audio_processors
        juce::juce_audio_formats
        juce::juce_gui_extra
    PUBLIC
        juce::juce_recommended_config_flags
        PkgConfig::FLAC)

foreach (module IN LISTS OLVEX_JUCE_MODULES)
    target_include_directories (T73Olvex INTERFACE $<TARGET_PROPERTY:juce::${module},INTERFACE_INCLUDE_DIRECTORIES>)
    target_compile_definitions (T73Olvex INTERFACE $<TARGET_PROPERTY:juce::${module},INTERFACE_COMPILE_DEFINITIONS>)
endforeach()
target_compile_definitions (T73Olvex INTERFACE JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1)
