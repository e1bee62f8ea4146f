# The DSP core without JUCE (source/dsp, the limiter's own blocks, the meters) and the tests of its
# fast paths, built on their own. scripts/run-core-variants.sh builds them unoptimised (-O0) and
# once per instruction-set level with the per-CPU clones left out (see source/dsp/InstructionSets.h),
# so that forms the loader would never pick on the build machine are tested too.
find_package (GTest REQUIRED)
include (cmake/CoreSources.cmake)

add_library (olvex_core STATIC ${OLVEX_CORE_SOURCES})
target_include_directories (olvex_core PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/source")
target_link_libraries (olvex_core PRIVATE olvex_warnings)
target_compile_options (olvex_core PRIVATE ${OLVEX_CORE_WARNINGS})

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
