# OLVEX_SANITIZE (for example "address,undefined"): the project's own sources (source/, and the
# tests in olvex_sanitizer_tests) are built with those sanitizers; JUCE's modules are built as in
# the release build, so a compiler cache serves them and only the project's files are rebuilt.
# scripts/run-asan.sh configures this in build-asan/ and runs the processor and state tests.
set (OLVEX_SANITIZE "" CACHE STRING "Sanitizers for the project's own sources, e.g. address,undefined")

if (OLVEX_SANITIZE)
    set (OLVEX_SANITIZER_FLAGS -fsanitize=${OLVEX_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer -g)
    set_property (SOURCE ${OLVEX_SOURCES} APPEND PROPERTY COMPILE_OPTIONS ${OLVEX_SANITIZER_FLAGS})
    target_link_options (T73Olvex PUBLIC -fsanitize=${OLVEX_SANITIZE})

    # processBlock and the state reader under the sanitizers: the processor, state, A/B, host
    # integration and metering-processor tests (odd block sizes, blocks longer than prepared,
    # hostile state chunks).
    find_package (GTest REQUIRED)
    add_executable (olvex_sanitizer_tests
        tests/support/TestMain.cpp
        tests/support/AllocationCounter.cpp
        tests/engine/ProcessorTest.cpp
        tests/engine/StateTest.cpp
        tests/engine/StateFixtureTest.cpp
        tests/engine/ABSlotTest.cpp
        tests/engine/HostIntegrationTest.cpp
        tests/metering/MeterProcessorTest.cpp)
    target_include_directories (olvex_sanitizer_tests PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/tests")
    target_compile_options (olvex_sanitizer_tests PRIVATE ${OLVEX_SANITIZER_FLAGS})
    target_link_libraries (olvex_sanitizer_tests PRIVATE T73Olvex olvex_warnings GTest::gtest)
    target_compile_definitions (olvex_sanitizer_tests PRIVATE
        OLVEX_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/data"
        OLVEX_BINARY_DIR="${CMAKE_BINARY_DIR}")
endif()
