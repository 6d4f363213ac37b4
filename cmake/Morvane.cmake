# The commands with which each folder lists its own sources, tests and programs.

# Adds the nearest folders below the current one that have a CMakeLists.txt.
function(morvane_add_folders)
    file(GLOB_RECURSE lists CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CMakeLists.txt)
    list(REMOVE_ITEM lists CMakeLists.txt)
    foreach(list IN LISTS lists)
        cmake_path(GET list PARENT_PATH folder)
        cmake_path(GET folder PARENT_PATH parent)
        if(NOT "${parent}/CMakeLists.txt" IN_LIST lists)
            add_subdirectory(${folder})
        endif()
    endforeach()
endfunction()

# morvane_sources([UNLINKED] files...): modules of the DLL (.cpp, .S or .rc). UNLINKED ones are only compiled.
option(MORVANE_LINK_ALL "Link UNLINKED sources too, leaving missing functions unresolved" OFF)
function(morvane_sources)
    cmake_parse_arguments(arg UNLINKED "" "" ${ARGN})
    if(arg_UNLINKED AND NOT MORVANE_LINK_ALL)
        target_sources(morrun_unlinked PRIVATE ${arg_UNPARSED_ARGUMENTS})
    else()
        target_sources(morrun_objects PRIVATE ${arg_UNPARSED_ARGUMENTS})
    endif()
endfunction()

# morvane_test_support(files...): code that tests, examples and benchmarks share. It must not use GoogleTest,
# except in headers that only tests include.
function(morvane_test_support)
    target_sources(test_support PRIVATE ${ARGN})
endfunction()

# A program that reaches the library through the DLL's exports.
function(morvane_program name)
    cmake_parse_arguments(arg "" "" "SOURCES;LIBRARIES;DEPENDS" ${ARGN})
    add_executable(${name} ${arg_SOURCES})
    target_link_libraries(${name} PRIVATE ${arg_LIBRARIES} test_support MorRUN)
    if(arg_DEPENDS)
        add_dependencies(${name} ${arg_DEPENDS})
    endif()
endfunction()

# morvane_test(name [INTERNAL] SOURCES files... [LIBRARIES targets...] [DEPENDS targets...] [TIMEOUT seconds])
# One GoogleTest program, run on a desktop of its own. An INTERNAL test holds the library itself instead of loading
# the DLL, and so can reach logic that has no export.
function(morvane_test name)
    cmake_parse_arguments(arg INTERNAL TIMEOUT "SOURCES;LIBRARIES;DEPENDS" ${ARGN})
    add_executable(${name} ${arg_SOURCES})
    target_link_libraries(${name} PRIVATE test_main ${arg_LIBRARIES} test_support)
    target_precompile_headers(${name} REUSE_FROM test_main)
    if(arg_INTERNAL)
        target_link_libraries(${name} PRIVATE embedded_library morrun_objects)
    else()
        target_link_libraries(${name} PRIVATE MorRUN)
    endif()
    if(arg_DEPENDS)
        add_dependencies(${name} ${arg_DEPENDS})
    endif()
    if(NOT arg_TIMEOUT)
        set(arg_TIMEOUT 400)
    endif()
    # Each test program works in a folder of its own, so that the files it makes cannot meet those of another
    # program of the same folder that runs at the same time.
    set(folder ${CMAKE_CURRENT_BINARY_DIR}/${name}.files)
    file(MAKE_DIRECTORY ${folder})
    add_test(NAME ${name} COMMAND ${name} --gtest_brief=1 WORKING_DIRECTORY ${folder})
    # A program that dies quietly can still exit with 0; it passes only when it printed the line of a normal end.
    # That makes CTest overlook the exit code, so the desktop's line about one that is not 0 fails it: a program
    # can fault on its way out after it printed that line. Wine raises nothing when its heap finds a block broken, and
    # says so only with WINEDEBUG=warn+heap, which also checks every block; a run with it fails on those lines.
    set_tests_properties(${name} PROPERTIES TIMEOUT ${arg_TIMEOUT}
                         PASS_REGULAR_EXPRESSION "All tests ran and the test program ended normally\\."
                         FAIL_REGULAR_EXPRESSION "desktop: the command ended with exit code|:(warn|err):heap:")
endfunction()

# morvane_example(name SOURCES files... [LIBRARIES targets...] [DEPENDS targets...])
function(morvane_example name)
    morvane_program(${name} ${ARGN})
endfunction()

# morvane_benchmark(name SOURCES files... [LIBRARIES targets...] [DEPENDS targets...]); the name ends in _benchmark.
function(morvane_benchmark name)
    morvane_program(${name} ${ARGN})
    set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
    add_dependencies(benchmarks ${name})
endfunction()
