# Speed and memory goals are measured here, never by timed tests.
option(LUMBRANT_BENCHMARKS "Build the Google Benchmark programs under bench/" ON)
if(LUMBRANT_BENCHMARKS AND NOT TARGET lumbrant_test_support)
    message(STATUS "Tests are off: bench/, which uses their fixture makers, is not built")
elseif(LUMBRANT_BENCHMARKS)
    find_package(benchmark QUIET)
    if(benchmark_FOUND)
        file(GLOB bench_sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/bench/*.cpp")
        if(bench_sources)
            add_executable(lumbrant-bench ${bench_sources})
            # Fixture makers are shared with the tests; the test main is not.
            target_link_libraries(lumbrant-bench PRIVATE lumbrant_test_support benchmark::benchmark)
            # The host-load benchmark starts this program once per load, so the
            # module and its libraries are opened afresh each time, as in a host
            # that never loaded them. It calls only JUCE's hosting; --as-needed
            # keeps the engine's libraries out of its process.
            add_executable(lumbrant-hostload-probe "${CMAKE_SOURCE_DIR}/bench/probe/HostLoadProbe.cpp")
            target_link_libraries(lumbrant-hostload-probe PRIVATE Lumbrant)
            target_link_options(lumbrant-hostload-probe PRIVATE "LINKER:--as-needed")
            add_dependencies(lumbrant-bench lumbrant-hostload-probe Lumbrant_VST3)
            target_compile_definitions(lumbrant-bench PRIVATE
                LUMBRANT_VST3_BUNDLE="${LUMBRANT_VST3_BUNDLE}"
                LUMBRANT_HOSTLOAD_PROBE="$<TARGET_FILE:lumbrant-hostload-probe>")
            # Optional yardstick: librubberband runs the loop stretch job beside
            # ours when it is installed; the benchmarks build without it.
            pkg_check_modules(LUMBRANT_RUBBERBAND QUIET IMPORTED_TARGET rubberband)
            if(LUMBRANT_RUBBERBAND_FOUND)
                target_link_libraries(lumbrant-bench PRIVATE PkgConfig::LUMBRANT_RUBBERBAND)
                target_compile_definitions(lumbrant-bench PRIVATE LUMBRANT_HAVE_RUBBERBAND=1)
            else()
                message(STATUS "librubberband not found: the stretch benchmark runs without it")
            endif()
        endif()
    else()
        message(STATUS "Google Benchmark not found: bench/ is not built")
    endif()
endif()
