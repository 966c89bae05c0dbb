set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
    set(CMAKE_BUILD_TYPE Release CACHE STRING "Build type" FORCE)
endif()

# LUMBRANT_SANITIZE: empty, "address" (AddressSanitizer + UndefinedBehaviorSanitizer)
# or "thread" (ThreadSanitizer). The whole tree is instrumented, JUCE included,
# so reports point at real faults and not at uninstrumented code.
set(LUMBRANT_SANITIZE "" CACHE STRING "Sanitizer build: '', 'address' or 'thread'")

if(LUMBRANT_SANITIZE STREQUAL "address")
    # shift-base is left out: JUCE's FLAC reader shifts negative samples left to
    # scale them, which GCC defines (two's complement) but UBSan reports on every
    # FLAC file decoded.
    add_compile_options(-fsanitize=address,undefined -fno-sanitize=shift-base -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
    add_compile_definitions(LUMBRANT_SANITIZED=1)
elseif(LUMBRANT_SANITIZE STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
    add_compile_definitions(LUMBRANT_SANITIZED=1 LUMBRANT_TSAN=1)
elseif(NOT LUMBRANT_SANITIZE STREQUAL "")
    message(FATAL_ERROR "LUMBRANT_SANITIZE must be empty, 'address' or 'thread'")
endif()

# LUMBRANT_LIBFUZZER (clang only, never in CI): instruments the tree for libFuzzer
# and builds the fuzz targets under tools/fuzz.
option(LUMBRANT_LIBFUZZER "Build the libFuzzer targets (needs clang)" OFF)
if(LUMBRANT_LIBFUZZER)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "LUMBRANT_LIBFUZZER needs clang")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()
