find_package(GTest REQUIRED)
include(GoogleTest)

# Shared fixture makers, linked by every test binary and the benchmarks, and the
# temporary-HOME main of the test binaries, compiled once for them all.
file(GLOB LUMBRANT_TEST_SUPPORT CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/support/*.cpp")
list(FILTER LUMBRANT_TEST_SUPPORT EXCLUDE REGEX "TestMain\\.cpp$")
add_library(lumbrant_test_support STATIC ${LUMBRANT_TEST_SUPPORT})
target_link_libraries(lumbrant_test_support PUBLIC Lumbrant lumbrant_tool_common GTest::gtest)
target_include_directories(lumbrant_test_support PUBLIC "${CMAKE_SOURCE_DIR}/tests")
add_library(lumbrant_test_main OBJECT "${CMAKE_SOURCE_DIR}/tests/support/TestMain.cpp")
target_link_libraries(lumbrant_test_main PUBLIC lumbrant_test_support)

# One test binary per source folder: tests/<folder> -> lumbrant_<folder>_tests.
# WINDOW_TESTS names (as a GoogleTest filter) the tests that open windows: they
# share the one X display, so each holds its lock while it runs.
function(lumbrant_add_test_folder folder)
    cmake_parse_arguments(arg "" "WINDOW_TESTS" "" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/${folder}/*.cpp")
    if(NOT sources)
        return()
    endif()
    string(REPLACE "/" "_" name "${folder}")
    set(target "lumbrant_${name}_tests")
    add_executable(${target} ${sources})
    target_link_libraries(${target} PRIVATE lumbrant_test_main lumbrant_test_support)
    target_compile_definitions(${target} PRIVATE
        LUMBRANT_VST3_BUNDLE="${LUMBRANT_VST3_BUNDLE}"
        LUMBRANT_RENDER_TOOL="$<TARGET_FILE:lumbrant-render>"
        LUMBRANT_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data")
    # The test sources share one precompiled header: the first test binary makes
    # it, the others reuse it (they are built with the same flags).
    if(LUMBRANT_TEST_PCH_OWNER)
        target_precompile_headers(${target} REUSE_FROM ${LUMBRANT_TEST_PCH_OWNER})
    else()
        target_precompile_headers(${target} PRIVATE
            <gtest/gtest.h>
            <juce_audio_processors/juce_audio_processors.h>
            <juce_audio_formats/juce_audio_formats.h>
            <juce_dsp/juce_dsp.h>)
        set(LUMBRANT_TEST_PCH_OWNER ${target} PARENT_SCOPE)
    endif()
    if(NOT arg_WINDOW_TESTS)
        gtest_discover_tests(${target}
            DISCOVERY_MODE PRE_TEST
            DISCOVERY_TIMEOUT 60
            PROPERTIES TIMEOUT 600 LABELS "${folder}")
        return()
    endif()
    gtest_discover_tests(${target}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        TEST_FILTER "${arg_WINDOW_TESTS}"
        # The window tests take the one display in turn: started first, they run
        # one after another while the other tests share the remaining cores,
        # instead of trailing alone at the end of the run.
        PROPERTIES TIMEOUT 600 LABELS "${folder}" RESOURCE_LOCK display COST 1000)
    if(NOT arg_WINDOW_TESTS STREQUAL "*")
        gtest_discover_tests(${target}
            DISCOVERY_MODE PRE_TEST
            DISCOVERY_TIMEOUT 60
            TEST_FILTER "-${arg_WINDOW_TESTS}"
            PROPERTIES TIMEOUT 600 LABELS "${folder}")
    endif()
endfunction()

foreach(folder processor realtime analysis effects library export)
    lumbrant_add_test_folder(${folder})
endforeach()
lumbrant_add_test_folder(editor WINDOW_TESTS "*")

# The tools' own pieces (the render tool's option parser and lane options), in-process.
lumbrant_add_test_folder(tools)
if(TARGET lumbrant_tools_tests)
    target_link_libraries(lumbrant_tools_tests PRIVATE lumbrant_render_job)
endif()

# The end-to-end test loads the built VST3 module as a host does.
lumbrant_add_test_folder(e2e WINDOW_TESTS "EditorPng.*:Vst3Editor.*:EditorActionsTool.*:EditorCostTool.*")
if(TARGET lumbrant_e2e_tests)
    add_dependencies(lumbrant_e2e_tests Lumbrant_VST3 lumbrant-render)
endif()
