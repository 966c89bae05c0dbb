# The editor draws its text in DejaVu Sans and DejaVu Sans Bold, built into the
# module so text looks and measures the same on every machine. They come from
# Debian's fonts-dejavu-core (installed by scripts/setup.sh); their licence
# notice is built in with them and shipped in the bundle's Resources folder.
set(LUMBRANT_FONT_DIR "/usr/share/fonts/truetype/dejavu" CACHE PATH "Folder holding DejaVuSans.ttf and DejaVuSans-Bold.ttf")
set(LUMBRANT_FONT_LICENCE "/usr/share/doc/fonts-dejavu-core/copyright" CACHE FILEPATH "Licence notice of the DejaVu fonts")

set(LUMBRANT_FONT_FILES "${LUMBRANT_FONT_DIR}/DejaVuSans.ttf" "${LUMBRANT_FONT_DIR}/DejaVuSans-Bold.ttf" "${LUMBRANT_FONT_LICENCE}")
foreach(file ${LUMBRANT_FONT_FILES})
    if(NOT EXISTS "${file}")
        message(FATAL_ERROR "The editor's fonts are missing: ${file} was not found. "
                            "Install Debian's fonts-dejavu-core (bash scripts/setup.sh does) and configure again.")
    endif()
endforeach()

juce_add_binary_data(LumbrantFonts
    HEADER_NAME LumbrantFonts.h
    NAMESPACE LumbrantFonts
    SOURCES ${LUMBRANT_FONT_FILES})
set_target_properties(LumbrantFonts PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_link_libraries(Lumbrant PRIVATE LumbrantFonts)

# The licence notice travels with the fonts in the bundle as well.
add_custom_command(TARGET Lumbrant_VST3 POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory "${LUMBRANT_VST3_BUNDLE}/Contents/Resources"
    COMMAND ${CMAKE_COMMAND} -E copy_if_different "${LUMBRANT_FONT_LICENCE}"
            "${LUMBRANT_VST3_BUNDLE}/Contents/Resources/DejaVu-fonts-licence.txt"
    VERBATIM)
