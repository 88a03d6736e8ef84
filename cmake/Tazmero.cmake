# Shared helpers for the project's CMake files.

# Test programs live beside the build tree's stage, not inside it, and find the
# staged libraries through an RPATH that points at the stage.
set(TZ_TEST_BIN_DIR ${CMAKE_BINARY_DIR}/tests)

# The sanitized build (clang) compiles every test file again, and most of that
# is reading gtest and the standard library: one precompiled header serves
# every test program there (about 40% of a test file's compile time). Its
# owner is an empty program with the definitions every test program has, so
# clang accepts it in each (a program may add definitions, not change them).
# Qt compiles its users with -fPIC, and clang refuses a header precompiled
# for another code model, so every test program there is compiled with -fPIC.
# gcc gains nothing from a precompiled header this size, so the normal build
# does without it.
option(TZ_TEST_PCH "Share one precompiled header among the test programs of a clang build" ON)
if(TZ_TEST_PCH AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    file(WRITE ${CMAKE_BINARY_DIR}/tz_test_pch.cpp "int main() { return 0; }\n")
    add_executable(tz_test_pch ${CMAKE_BINARY_DIR}/tz_test_pch.cpp)
    target_link_libraries(tz_test_pch PRIVATE GTest::gtest)
    set_target_properties(tz_test_pch PROPERTIES
        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/pch)
    target_compile_definitions(tz_test_pch PRIVATE TZ_STAGE_DIR="${TZ_STAGE_DIR}"
        TZ_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    target_compile_options(tz_test_pch PRIVATE -fPIC)
    if(TZ_SANITIZE)
        target_compile_options(tz_test_pch PRIVATE -O0)
    endif()
    target_precompile_headers(tz_test_pch PRIVATE
        <gtest/gtest.h> <algorithm> <cmath> <cstdint> <cstring> <filesystem>
        <fstream> <functional> <map> <memory> <sstream> <string> <vector>)
endif()

# CI builds every test program from nothing, twice, on two cores, and a test
# file costs mostly the headers it reads: there, a test program's files are
# compiled a few at a time as one unit. Developers keep one unit per file, so
# that an edit rebuilds only its own file.
option(TZ_TEST_UNITY "Compile each test program's files a few at a time as one unit" OFF)
set(TZ_TEST_UNITY_BATCH 6 CACHE STRING "Test files per unit when TZ_TEST_UNITY is on")

function(tz_add_gtest name)
    # OWN_MAIN: the test program brings its own main() (to add a global environment).
    # NO_UNITY: its files share names at file scope, so each stays a unit of its own.
    cmake_parse_arguments(ARG "OWN_MAIN;NO_UNITY" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest)
    if(NOT ARG_OWN_MAIN)
        target_link_libraries(${name} PRIVATE GTest::gtest_main)
    endif()
    set_target_properties(${name} PROPERTIES
        RUNTIME_OUTPUT_DIRECTORY ${TZ_TEST_BIN_DIR}
        INSTALL_RPATH "${TZ_STAGE_DIR}")
    target_compile_definitions(${name} PRIVATE TZ_STAGE_DIR="${TZ_STAGE_DIR}"
        TZ_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    if(TZ_SANITIZE)
        # The sanitized build is mostly test code, which optimising costs far
        # more to compile than it saves in running; the code under test keeps
        # the build's own level.
        target_compile_options(${name} PRIVATE -O0)
    endif()
    if(TARGET tz_test_pch)
        target_compile_options(${name} PRIVATE -fPIC)
        target_precompile_headers(${name} REUSE_FROM tz_test_pch)
    endif()
    if(TZ_TEST_UNITY AND NOT ARG_NO_UNITY)
        set_target_properties(${name} PROPERTIES UNITY_BUILD ON
            UNITY_BUILD_BATCH_SIZE ${TZ_TEST_UNITY_BATCH})
        # gcc takes the included test files for headers and warns of their
        # fixtures in unnamed namespaces, which each file alone may have.
        target_compile_options(${name} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
    endif()
    if(TZ_SANITIZE)
        # Under the sanitizers most of a test's run is the program starting
        # (ASan, Qt, the Perl kernel): the sanitized stage runs each test
        # program once with all its tests, where the normal build gives every
        # test a process of its own.
        add_test(NAME ${name} COMMAND ${name})
        set_tests_properties(${name} PROPERTIES ENVIRONMENT "TZ_STAGE_DIR=${TZ_STAGE_DIR}")
    else()
        gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
            PROPERTIES ENVIRONMENT "TZ_STAGE_DIR=${TZ_STAGE_DIR}")
    endif()
endfunction()

# A shared library that lands in the stage, exporting only what it marks.
function(tz_add_shared_library name)
    cmake_parse_arguments(ARG "" "OUTPUT_NAME" "SOURCES;LIBS" ${ARGN})
    add_library(${name} SHARED ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    set_target_properties(${name} PROPERTIES
        C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON)
    if(ARG_OUTPUT_NAME)
        set_target_properties(${name} PROPERTIES OUTPUT_NAME ${ARG_OUTPUT_NAME})
    endif()
endfunction()

# A program run by hand (pictures of windows, the example recording's
# generator), never by a test: the sanitized build, which exists to run the
# tests, leaves it out.
function(tz_manual_tool name)
    if(TZ_SANITIZE)
        set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
    endif()
endfunction()

# A German locale (decimal comma) of the build's own, so tests of numbers
# under a decimal comma run everywhere, not only where the system has
# generated one: the locale folder TZ_TEST_LOCALES (for LOCPATH), made by the
# target tz_test_locale.
find_program(TZ_LOCALEDEF localedef)
if(TZ_LOCALEDEF AND EXISTS /usr/share/i18n/locales/de_DE)
    set(TZ_TEST_LOCALES ${CMAKE_BINARY_DIR}/locales)
    add_custom_command(OUTPUT ${TZ_TEST_LOCALES}/de_DE.UTF-8/LC_NUMERIC
        COMMAND ${CMAKE_COMMAND} -E make_directory ${TZ_TEST_LOCALES}
        COMMAND ${TZ_LOCALEDEF} -c -i de_DE -f UTF-8 ${TZ_TEST_LOCALES}/de_DE.UTF-8
        COMMENT "Making a German locale for the decimal-comma tests"
        VERBATIM)
    add_custom_target(tz_test_locale DEPENDS ${TZ_TEST_LOCALES}/de_DE.UTF-8/LC_NUMERIC)
endif()
