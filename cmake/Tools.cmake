# Command-line tools that run the very processor the hosts load.
file (GLOB OLVEX_RENDER_SOURCES CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tools/olvex-render/*.cpp")

if (OLVEX_RENDER_SOURCES)
    add_executable (olvex-render ${OLVEX_RENDER_SOURCES})
    target_include_directories (olvex-render PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/tools/olvex-render")
    target_link_libraries (olvex-render PRIVATE T73Olvex olvex_warnings PkgConfig::SNDFILE)
endif()
