# Warning flags for the project's own targets (GCC and clang). Warnings stay warnings: none is
# turned into an error, so a new warning never stops a build.
#
#   -Wall -Wextra               the compilers' broad sets
#   -Wshadow                    a name that hides another in an outer scope
#   -Wno-unused-parameter       JUCE's overrides leave many parameters unused on purpose
#   -Wnon-virtual-dtor          a class with virtual functions and a non-virtual destructor
#   -Woverloaded-virtual        an override that hides other overloads of a virtual
#   -Wreorder                   member initialisers out of declaration order
#
# The targets that link olvex_warnings also compile JUCE's module sources (the shared code builds
# JUCE), whose headers are not system headers: flags that flood JUCE's own code are kept to the
# DSP core's files (OLVEX_CORE_WARNINGS, applied in Plugin.cmake and CoreTests.cmake):
#
#   -Wfloat-conversion          a double silently narrowed to float, or a float to an integer
add_library (olvex_warnings INTERFACE)
target_compile_options (olvex_warnings INTERFACE
    $<$<CXX_COMPILER_ID:GNU,Clang>:-Wall -Wextra -Wshadow -Wno-unused-parameter -Wnon-virtual-dtor -Woverloaded-virtual -Wreorder>)

set (OLVEX_CORE_WARNINGS)
if (CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    set (OLVEX_CORE_WARNINGS -Wfloat-conversion)
endif()
