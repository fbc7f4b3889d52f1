# Helpers shared by the subsystem folders.

# Warnings are errors unless turned off for a local experiment; CI builds with the default.
option(FERROLIN_WERROR "Treat compiler warnings as errors" ON)
set(FERROLIN_WARNINGS -Wall -Wextra)
if(FERROLIN_WERROR)
    list(APPEND FERROLIN_WARNINGS -Werror)
endif()
# GCC warns of a class that derives from a type of an anonymous namespace outside the main file, as
# a header would do it; in a batch every source is such a file (a test's fixture, for one).
if(CMAKE_UNITY_BUILD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    list(APPEND FERROLIN_WARNINGS -Wno-subobject-linkage)
endif()

# Precompiled headers are shared: one of about 90 MB per library made most of the build tree and a
# good part of its time. GCC takes a shared header only where the macros it tests are set alike, so
# every user of one is built with the large-file and thread flags that the widest user gets from its
# libraries (neither changes what the code does on 64-bit Linux).
set(FERROLIN_PCH_DEFINITIONS _LARGEFILE64_SOURCE)
set(FERROLIN_PCH_OPTIONS -pthread)
# The headers every library's precompiled header holds (ui/ adds the widgets' to its own).
set(FERROLIN_PCH_HEADERS <QString> <QStringList> <QByteArray> <vector> <string> <memory> <functional>)

# ferrolin_precompiled_header(NAME LIBS lib... HEADERS header...)
# A target that only builds the precompiled HEADERS (with the include paths and macros of LIBS) for
# ferrolin_library and ferrolin_test to reuse.
function(ferrolin_precompiled_header name)
    cmake_parse_arguments(ARG "" "" "LIBS;HEADERS" ${ARGN})
    add_library(${name} STATIC ${CMAKE_SOURCE_DIR}/cmake/PrecompiledHeader.cpp)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    target_compile_definitions(${name} PRIVATE ${FERROLIN_PCH_DEFINITIONS})
    target_compile_options(${name} PRIVATE ${FERROLIN_PCH_OPTIONS})
    target_precompile_headers(${name} PRIVATE ${ARG_HEADERS})
endfunction()

# ferrolin_use_precompiled_header(TARGET PCH)
# TARGET compiles with the shared precompiled header PCH (a ferrolin_precompiled_header target).
function(ferrolin_use_precompiled_header target pch)
    target_compile_definitions(${target} PRIVATE ${FERROLIN_PCH_DEFINITIONS})
    target_compile_options(${target} PRIVATE ${FERROLIN_PCH_OPTIONS})
    target_precompile_headers(${target} REUSE_FROM ${pch})
endfunction()

# ferrolin_library(NAME DEPS dep... [PCH shared-header-target | PCH NONE])
# A static library of every .cpp file in the calling folder (reader/ also takes reader/sources/),
# compiled with the shared precompiled header ferrolin_pch unless PCH names another or NONE.
# Folders whose units are all headers so far become interface libraries.
function(ferrolin_library name)
    cmake_parse_arguments(ARG "" "PCH" "DEPS;SUBDIRS" ${ARGN})
    if(NOT ARG_PCH)
        set(ARG_PCH ferrolin_pch)
    endif()
    set(globs ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    foreach(sub ${ARG_SUBDIRS})
        list(APPEND globs ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*.cpp)
    endforeach()
    file(GLOB sources CONFIGURE_DEPENDS ${globs})
    if(sources)
        add_library(${name} STATIC ${sources})
        target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
        target_link_libraries(${name} PUBLIC ${ARG_DEPS})
        target_compile_options(${name} PRIVATE ${FERROLIN_WARNINGS})
        if(NOT ARG_PCH STREQUAL "NONE")
            ferrolin_use_precompiled_header(${name} ${ARG_PCH})
        endif()
        set_target_properties(${name} PROPERTIES AUTOMOC OFF)
    else()
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
        target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    endif()
    add_library(ferrolin::${name} ALIAS ${name})
endfunction()

# ferrolin_test(NAME LIBS lib... [FIXTURES fixture...])
# One GoogleTest executable of every .cpp file in the calling tests folder. The shared test main
# (tests/support) sets the test environment itself, so a test binary also runs on its own.
# FIXTURES names the CTest fixtures (servers started by tests/servers) that its tests need.
function(ferrolin_test name)
    cmake_parse_arguments(ARG "" "" "LIBS;FIXTURES" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    if(NOT sources)
        return()
    endif()
    add_executable(${name} ${sources})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} ferrolin_testsupport)
    target_compile_options(${name} PRIVATE ${FERROLIN_WARNINGS})
    ferrolin_use_precompiled_header(${name} ferrolin_testpch)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_LIST ${name}_TESTS)
    if(ARG_FIXTURES)
        # gtest_discover_tests splits a list-valued PROPERTIES entry into separate arguments, so a
        # second fixture would be lost: attach the fixtures once the discovered tests are known.
        set(script ${CMAKE_CURRENT_BINARY_DIR}/${name}_fixtures.cmake)
        file(WRITE ${script} "if(${name}_TESTS)\n"
            "  set_tests_properties(\${${name}_TESTS} PROPERTIES FIXTURES_REQUIRED \"${ARG_FIXTURES}\")\n"
            "endif()\n")
        set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
    endif()
endfunction()
