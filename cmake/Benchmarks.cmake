# Google Benchmark cases: never run as tests, they report realtime factors for people to compare.
find_package (benchmark QUIET)
file (GLOB OLVEX_BENCH_SOURCES CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/bench/*.cpp")

if (benchmark_FOUND AND OLVEX_BENCH_SOURCES)
    add_executable (olvex_bench ${OLVEX_BENCH_SOURCES})
    target_link_libraries (olvex_bench PRIVATE T73Olvex olvex_warnings benchmark::benchmark)
endif()
