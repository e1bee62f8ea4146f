# OLVEX_CORE_SOURCES: the plain DSP classes of source/dsp, source/engine and source/metering,
# which know nothing of JUCE (the limiter's blocks, the oversampler, the meters).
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
