# libFuzzer targets (clang only). Every source of a fuzz target, JUCE's modules included, is compiled
# with the fuzzer's coverage and the address and undefined-behaviour sanitizers, so configure them in
# a build directory of their own: scripts/run-fuzz.sh does that and runs them for a bounded time.
if (NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message (FATAL_ERROR "OLVEX_BUILD_FUZZERS needs clang (libFuzzer); configure with CMAKE_CXX_COMPILER=clang++")
endif()

set (OLVEX_FUZZ_FLAGS
    -fsanitize=fuzzer,address,undefined
    -fno-sanitize-recover=undefined
    -fno-omit-frame-pointer
    -g -O1)

# The state-chunk reader needs juce_core and juce_data_structures only (it has no processor).
add_executable (olvex_state_chunk_fuzzer
    "${CMAKE_CURRENT_SOURCE_DIR}/tools/fuzz/StateChunkFuzzer.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/source/engine/StateChunk.cpp")
target_include_directories (olvex_state_chunk_fuzzer PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/source")
target_compile_definitions (olvex_state_chunk_fuzzer PRIVATE
    JUCE_USE_CURL=0
    JUCE_STANDALONE_APPLICATION=1
    JUCE_MODAL_LOOPS_PERMITTED=0
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1)
target_link_libraries (olvex_state_chunk_fuzzer PRIVATE juce::juce_data_structures)
target_compile_options (olvex_state_chunk_fuzzer PRIVATE ${OLVEX_FUZZ_FLAGS})
target_link_options (olvex_state_chunk_fuzzer PRIVATE ${OLVEX_FUZZ_FLAGS})
