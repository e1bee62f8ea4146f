# Warning flags for the project's own targets (JUCE's recommended set plus a few extras).
add_library (olvex_warnings INTERFACE)
target_compile_options (olvex_warnings INTERFACE
    $<$<CXX_COMPILER_ID:GNU,Clang>:-Wall -Wextra -Wshadow -Wno-unused-parameter -Wnon-virtual-dtor -Woverloaded-virtual -Wreorder>)
