# The sanitized build: AddressSanitizer and UndefinedBehaviorSanitizer over
# everything, and with TZ_FUZZ the libFuzzer targets of fuzz/ (clang only).
option(TZ_SANITIZE "Build everything with ASan and UBSan" OFF)
option(TZ_FUZZ "Also build the libFuzzer targets of fuzz/ (clang, implies TZ_SANITIZE)" OFF)
if(TZ_FUZZ)
    set(TZ_SANITIZE ON)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "TZ_FUZZ needs clang: configure with CC=clang CXX=clang++")
    endif()
endif()

if(TZ_SANITIZE)
    # Every finding stops the program, so a test or a fuzz run fails on it.
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
    if(TZ_FUZZ)
        add_compile_options(-fsanitize=fuzzer-no-link)
    endif()
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        # clang links the sanitizer runtime into executables only, so a shared
        # library keeps its __asan_* references open; the libraries' own
        # --no-undefined is lifted here, at the end of every link line.
        string(APPEND CMAKE_CXX_STANDARD_LIBRARIES " -Wl,-z,undefs")
        string(APPEND CMAKE_C_STANDARD_LIBRARIES " -Wl,-z,undefs")
        execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libclang_rt.asan-x86_64.so
            OUTPUT_VARIABLE TZ_ASAN_RUNTIME OUTPUT_STRIP_TRAILING_WHITESPACE)
    else()
        execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so
            OUTPUT_VARIABLE TZ_ASAN_RUNTIME OUTPUT_STRIP_TRAILING_WHITESPACE)
    endif()
    # Programs that are not sanitized themselves (perl) load the runtime first.
    set(TZ_SANITIZER_PRELOAD "LD_PRELOAD=${TZ_ASAN_RUNTIME}")
endif()
