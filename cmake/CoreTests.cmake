# The DSP core without JUCE (source/dsp, the limiter's own blocks, the meters) and the tests of its
# fast paths, built on their own. scripts/run-core-variants.sh builds them unoptimised (-O0) and
# once per instruction-set level with the per-CPU clones left out (see source/dsp/InstructionSets.h),
# so that forms the loader would never pick on the build machine are tested too.
find_package (GTest REQUIRED)

file (GLOB OLVEX_CORE_CANDIDATES CONFIGURE_DEPENDS
    "${CMAKE_CURRENT_SOURCE_DIR}/source/dsp/*.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/source/engine/*.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/source/metering/*.cpp")

# The plain classes only: a file that includes JUCE or the processor (itself or through its own
# header) belongs to the processor's side.
set (OLVEX_CORE_SOURCES)
foreach (file IN LISTS OLVEX_CORE_CANDIDATES)
    get_filename_component (dir "${file}" DIRECTORY)
    get_filename_component (name "${file}" NAME_WE)
    file (READ "${file}" text)
    if (EXISTS "${dir}/${name}.h")
        file (READ "${dir}/${name}.h" header)
        string (APPEND text "${header}")
    endif()
    string (REGEX MATCH "#include [<\"](juce_|[A-Za-z/]*PluginProcessor\\.h)" uses_juce "${text}")
    if (NOT uses_juce)
        list (APPEND OLVEX_CORE_SOURCES "${file}")
    endif()
endforeach()

add_library (olvex_core STATIC ${OLVEX_CORE_SOURCES})
target_include_directories (olvex_core PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/source")
target_link_libraries (olvex_core PRIVATE olvex_warnings)

add_executable (olvex_core_tests
    tests/dsp/OversamplerTest.cpp
    tests/dsp/KWeightingFilterTest.cpp
    tests/engine/CeilingClipperTest.cpp
    tests/engine/EngineFastPathTest.cpp
    tests/metering/CorrelationMeterTest.cpp)
target_include_directories (olvex_core_tests PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/tests")
target_link_libraries (olvex_core_tests PRIVATE olvex_core olvex_warnings GTest::gtest_main)

enable_testing()
add_test (NAME CoreTests COMMAND olvex_core_tests)
