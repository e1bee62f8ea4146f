# Command-line tools that run the very processor the hosts load. The renderer's pieces are built
# once into a library that the tool and its tests link; the tool adds only its main.
file (GLOB OLVEX_RENDER_SOURCES CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tools/olvex-render/*.cpp")
list (FILTER OLVEX_RENDER_SOURCES EXCLUDE REGEX "/main\\.cpp$")

add_library (olvex_render_lib STATIC ${OLVEX_RENDER_SOURCES})
target_include_directories (olvex_render_lib PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/tools/olvex-render")
target_link_libraries (olvex_render_lib PUBLIC T73Olvex PkgConfig::SNDFILE PRIVATE olvex_warnings)

add_executable (olvex-render "${CMAKE_CURRENT_SOURCE_DIR}/tools/olvex-render/main.cpp")
target_link_libraries (olvex-render PRIVATE olvex_render_lib olvex_warnings)
