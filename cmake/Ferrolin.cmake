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

# ferrolin_library(NAME DEPS dep... [SUBDIRS sub...])
# A static library of every .cpp file in the calling folder and its SUBDIRS (reader/ also takes
# reader/sources/).
# Folders whose units are all headers so far become interface libraries.
function(ferrolin_library name)
    cmake_parse_arguments(ARG "" "" "DEPS;SUBDIRS" ${ARGN})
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

# ferrolin_fuzz_target(NAME ROUND inputs SOURCES file... [LIBS lib...] [DEFINITIONS def...]
#                      [ASAN_OPTIONS options])
# A fuzz harness (tests/support/FuzzDriver.h) with the SOURCES of what it reads, all built again
# with the address and undefined-behaviour sanitizers. Built with Clang it is a libFuzzer target;
# built with GCC, the shared driver feeds it mutated seeds and CTest runs a round of ROUND inputs.
# ASAN_OPTIONS adds to the round's sanitizer options.
function(ferrolin_fuzz_target name)
    cmake_parse_arguments(ARG "" "ROUND;ASAN_OPTIONS" "SOURCES;LIBS;DEFINITIONS" ${ARGN})
    set(sanitize -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_executable(${name} ${ARG_SOURCES} ${CMAKE_SOURCE_DIR}/tests/support/FuzzDriver.cpp)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        list(APPEND sanitize -fsanitize=fuzzer)
        target_compile_definitions(${name} PRIVATE FERROLIN_LIBFUZZER)
    else()
        set(asan detect_leaks=0:abort_on_error=1)
        if(ARG_ASAN_OPTIONS)
            string(APPEND asan :${ARG_ASAN_OPTIONS})
        endif()
        add_test(NAME ${name} COMMAND ${name} ${ARG_ROUND})
        set_tests_properties(${name} PROPERTIES ENVIRONMENT "ASAN_OPTIONS=${asan};UBSAN_OPTIONS=print_stacktrace=1")
    endif()
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
    target_compile_definitions(${name} PRIVATE ${ARG_DEFINITIONS})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    target_compile_options(${name} PRIVATE ${FERROLIN_WARNINGS} ${sanitize})
    target_link_options(${name} PRIVATE ${sanitize})
endfunction()

# ferrolin_check_unity_units(DIR)
# Each unity unit of the targets in DIR and below it is checked before it compiles for names that two
# of its files define for themselves (scripts/check-unity-names.py names them and their files).
function(ferrolin_check_unity_units dir)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
        get_target_property(type ${target} TYPE)
        get_target_property(unity ${target} UNITY_BUILD)
        if(NOT unity OR NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|EXECUTABLE)$")
            continue()
        endif()
        get_target_property(source_dir ${target} SOURCE_DIR)
        get_target_property(binary_dir ${target} BINARY_DIR)
        get_target_property(sources ${target} SOURCES)
        set(files)
        foreach(source ${sources})
            get_filename_component(path ${source} ABSOLUTE BASE_DIR ${source_dir})
            get_source_file_property(skip ${path} TARGET_DIRECTORY ${target} SKIP_UNITY_BUILD_INCLUSION)
            if(path MATCHES "\\.(cpp|cc|cxx)$" AND NOT skip)
                list(APPEND files ${path})
            endif()
        endforeach()
        list(LENGTH files count)
        if(count LESS 2)
            continue()
        endif()
        set(stamp ${CMAKE_BINARY_DIR}/unity-names/${target}.checked)
        add_custom_command(OUTPUT ${stamp}
            COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/check-unity-names.py
                --target ${target} --root ${CMAKE_SOURCE_DIR} --stamp ${stamp} ${binary_dir}/CMakeFiles/${target}.dir/Unity
            DEPENDS ${CMAKE_SOURCE_DIR}/scripts/check-unity-names.py ${files}
            COMMENT "Checking the names of a file's own in the unity units of ${target}" VERBATIM)
        add_custom_target(${target}_unity_names DEPENDS ${stamp})
        add_dependencies(${target} ${target}_unity_names)
    endforeach()
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(subdir ${subdirs})
        ferrolin_check_unity_units(${subdir})
    endforeach()
endfunction()
