# The engine: JUCE's modules and every source of the system compile once, into
# the plug-in's shared-code static library. The VST3 module, the tests, the
# tools and the benchmarks all link this one library.
juce_add_plugin(Lumbrant
    PRODUCT_NAME               "${LUMBRANT_PRODUCT_NAME}"
    COMPANY_NAME               "${LUMBRANT_COMPANY_NAME}"
    VERSION                    "${LUMBRANT_VERSION}"
    BUNDLE_ID                  "${LUMBRANT_BUNDLE_ID}"
    PLUGIN_MANUFACTURER_CODE   "${LUMBRANT_MANUFACTURER_CODE}"
    PLUGIN_CODE                "${LUMBRANT_PLUGIN_CODE}"
    FORMATS                    VST3
    IS_SYNTH                   TRUE
    NEEDS_MIDI_INPUT           TRUE
    NEEDS_MIDI_OUTPUT          TRUE
    IS_MIDI_EFFECT             FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS TRUE
    VST3_CATEGORIES            Instrument Synth
    COPY_PLUGIN_AFTER_BUILD    FALSE)

file(GLOB_RECURSE LUMBRANT_SOURCES CONFIGURE_DEPENDS
    "${CMAKE_SOURCE_DIR}/src/*.cpp")
target_sources(Lumbrant PRIVATE ${LUMBRANT_SOURCES})

target_include_directories(Lumbrant PUBLIC "${CMAKE_SOURCE_DIR}/src")
# curl's headers only: JUCE opens the library itself when a URL is first read
# (libcurl.so, else libcurl.so.4 or .3). Only JUCE's core source reads the
# setting, so it is kept off the shared definitions.
if(LUMBRANT_CURL_INCLUDE_DIRS)
    target_include_directories(Lumbrant PRIVATE ${LUMBRANT_CURL_INCLUDE_DIRS})
endif()
set_property(SOURCE "${JUCE_MODULES_DIR}/juce_core/juce_core.cpp"
             APPEND PROPERTY COMPILE_DEFINITIONS JUCE_LOAD_CURL_SYMBOLS_LAZILY=1)

# Every source of ours parses the same large JUCE headers: precompile them once.
# JUCE's own module sources configure themselves before their includes, so they
# are compiled without it.
target_precompile_headers(Lumbrant PRIVATE
    <juce_audio_processors/juce_audio_processors.h>
    <juce_audio_formats/juce_audio_formats.h>
    <juce_dsp/juce_dsp.h>)
file(GLOB LUMBRANT_JUCE_MODULE_SOURCES "${JUCE_MODULES_DIR}/*/*.cpp" "${JUCE_MODULES_DIR}/*/*.mm")
set_source_files_properties(${LUMBRANT_JUCE_MODULE_SOURCES} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)

# Our sources compile eight to a unit: the engine is built three times on every
# test run (release and two sanitizers), and most of a small file's compile is
# loading the precompiled JUCE headers, so batching halves the engine's build.
# A name private to a file therefore must not repeat another file's in the same
# namespace (helpers two files need live in a header). JUCE's module sources
# stay one unit each, as JUCE requires, and so do the two sources that bring a
# whole namespace in with a using-directive, which would reach the files after
# them in a unit. Sources with definitions of their own (the support address,
# the update server) are kept apart by CMake itself.
set_source_files_properties(${LUMBRANT_JUCE_MODULE_SOURCES}
    "${CMAKE_SOURCE_DIR}/src/editor/Overlays.cpp"
    "${CMAKE_SOURCE_DIR}/src/editor/art/MascotPainting.cpp"
    PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
set_target_properties(Lumbrant PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)

target_compile_definitions(Lumbrant
    PUBLIC
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=1
        JUCE_USE_MP3AUDIOFORMAT=1
        JUCE_INCLUDE_FLAC_CODE=0
        JUCE_INCLUDE_OGGVORBIS_CODE=0
        JUCE_USE_FLAC=1
        JUCE_USE_OGGVORBIS=1
        JUCE_DSP_USE_STATIC_FFTW=1
        JUCE_VST3_EMULATE_MIDI_CC_WITH_PARAMETERS=0
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_PLUGINHOST_VST3=1
        JUCE_PLUGINHOST_LADSPA=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_MODAL_LOOPS_PERMITTED=1
        LUMBRANT_VERSION_STRING="${LUMBRANT_VERSION}"
    INTERFACE
        $<TARGET_PROPERTY:Lumbrant,COMPILE_DEFINITIONS>)

target_link_libraries(Lumbrant
    PRIVATE
        juce::juce_audio_processors
        juce::juce_audio_formats
        juce::juce_dsp
        juce::juce_gui_extra
    PUBLIC
        juce::juce_recommended_config_flags
        PkgConfig::LUMBRANT_CODECS
        PkgConfig::LUMBRANT_FFTW
        Threads::Threads)

# Programs that link the engine see the module headers it was built with.
target_include_directories(Lumbrant INTERFACE
    $<TARGET_PROPERTY:Lumbrant,INCLUDE_DIRECTORIES>)

# The module headers in the engine's interface must not carry JUCE's warnings
# into our own targets' builds.
set_target_properties(Lumbrant PROPERTIES
    VISIBILITY_INLINES_HIDDEN TRUE
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden)

# Only the channel rows name the support address (the load-failure notice); kept
# off the shared definitions so changing it rebuilds one file.
set_source_files_properties("${CMAKE_SOURCE_DIR}/src/editor/ChannelRows.cpp"
    PROPERTIES COMPILE_DEFINITIONS "LUMBRANT_SUPPORT_EMAIL=\"${LUMBRANT_SUPPORT_EMAIL}\"")

# Only the update check names the update server and the product page.
set_source_files_properties("${CMAKE_SOURCE_DIR}/src/editor/UpdateCheck.cpp"
    PROPERTIES COMPILE_DEFINITIONS "LUMBRANT_UPDATE_URL=\"${LUMBRANT_UPDATE_URL}\";LUMBRANT_PRODUCT_URL=\"${LUMBRANT_PRODUCT_URL}\"")
