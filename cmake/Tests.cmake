# One GoogleTest binary for the whole suite; it links the plug-in's shared code, so JUCE is built once.
find_package (GTest REQUIRED)
include (GoogleTest)
# libebur128: an independent loudness meter the loudness tests cross-check against.
pkg_check_modules (EBUR128 REQUIRED IMPORTED_TARGET libebur128)

# Tests are grouped by subsystem (tests/dsp, tests/engine, tests/metering, tests/tools, ...) with the
# shared helpers and the one main in tests/support; tests/host builds its own executable.
file (GLOB_RECURSE OLVEX_TEST_SOURCES CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp")
list (FILTER OLVEX_TEST_SOURCES EXCLUDE REGEX "/tests/host/")

add_executable (olvex_tests ${OLVEX_TEST_SOURCES})
target_include_directories (olvex_tests PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/tests")
target_link_libraries (olvex_tests PRIVATE T73Olvex olvex_warnings GTest::gtest PkgConfig::EBUR128)

# The renderer's library is linked, and the built tool is run by the end-to-end cases.
target_link_libraries (olvex_tests PRIVATE olvex_render_lib)
add_dependencies (olvex_tests olvex-render)
target_compile_definitions (olvex_tests PRIVATE
    OLVEX_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/data"
    OLVEX_BINARY_DIR="${CMAKE_BINARY_DIR}")

gtest_discover_tests (olvex_tests
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 600)

# The thread-stress test alone, for the ThreadSanitizer build of scripts/run-tsan.sh: two files on
# top of the shared code keep that build short.
option (OLVEX_TSAN_TESTS "Build olvex_tsan_tests (the meters' thread-stress test on its own)" OFF)
if (OLVEX_TSAN_TESTS)
    add_executable (olvex_tsan_tests tests/support/TestMain.cpp tests/metering/MeterThreadStressTest.cpp)
    target_include_directories (olvex_tsan_tests PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/tests")
    target_link_libraries (olvex_tsan_tests PRIVATE T73Olvex olvex_warnings GTest::gtest)
endif()

include (cmake/HostTests.cmake OPTIONAL)
