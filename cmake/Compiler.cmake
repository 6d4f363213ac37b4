# Compiler and linker settings for the library and for every program built beside it.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
set(CMAKE_ARCHIVE_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/lib)
set(CMAKE_SHARED_LIBRARY_PREFIX_C "")
set(CMAKE_SHARED_LIBRARY_PREFIX_CXX "")

# Each checkout keeps its own entries in ccache: a precompiled header made in one checkout holds that checkout's
# headers, so an entry shared with another checkout could hand it objects built from headers it does not have.
find_program(CCACHE ccache)
if(CCACHE)
    set(CMAKE_CXX_COMPILER_LAUNCHER env CCACHE_DEPEND=1 CCACHE_INODECACHE=1
        CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime ${CCACHE})
endif()

add_compile_definitions(NOMINMAX WIN32_LEAN_AND_MEAN _WIN32_WINNT=0x0A00)

# REALs must round alike on every machine, callers align the stack to 4 bytes only,
# and the call stacks in exception reports walk the frame chain.
set(options -Wall -Wextra -Werror -msse2 -mfpmath=sse -mstackrealign -fno-omit-frame-pointer)
add_link_options(-static)

if(CMAKE_BUILD_TYPE STREQUAL "Checked")
    # MORVANE_CHECKED turns on the library's own checks that cost time, such as the order of its locks.
    add_compile_definitions(_GLIBCXX_ASSERTIONS MORVANE_CHECKED)
    list(APPEND options -fstack-protector-strong -fsanitize=undefined -fno-sanitize=alignment
         -fsanitize-undefined-trap-on-error)
    add_link_options(-fstack-protector-strong)
endif()
add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:${options}>")

# Parsing these takes longer than compiling most modules, so they are precompiled.
set(MORVANE_SYSTEM_HEADERS <windows.h> <algorithm> <array> <atomic> <cmath> <cstdint> <cstring> <functional> <map>
    <memory> <optional> <span> <string> <string_view> <unordered_map> <utility> <vector>)
list(TRANSFORM MORVANE_SYSTEM_HEADERS REPLACE "<(.*)>" "$<$<COMPILE_LANGUAGE:CXX>:<\\1$<ANGLE-R>>")

# A test module with its test framework takes about a gigabyte to compile, so the build runs no more at once than
# the memory free at configure time holds (a container's own limit counts where it is lower); running out of memory
# ends a compiler without a word. Linking takes less and has a pool of its own.
cmake_host_system_information(RESULT MORVANE_FREE_MIB QUERY AVAILABLE_PHYSICAL_MEMORY)
if(EXISTS /sys/fs/cgroup/memory.max AND EXISTS /sys/fs/cgroup/memory.current)
    file(READ /sys/fs/cgroup/memory.max MORVANE_CGROUP_MAX)
    file(READ /sys/fs/cgroup/memory.current MORVANE_CGROUP_USED)
    string(STRIP "${MORVANE_CGROUP_MAX}" MORVANE_CGROUP_MAX)
    string(STRIP "${MORVANE_CGROUP_USED}" MORVANE_CGROUP_USED)
    if(MORVANE_CGROUP_MAX MATCHES "^[0-9]+$" AND MORVANE_CGROUP_USED MATCHES "^[0-9]+$")
        math(EXPR MORVANE_CGROUP_FREE_MIB "(${MORVANE_CGROUP_MAX} - ${MORVANE_CGROUP_USED}) / 1048576")
        if(MORVANE_CGROUP_FREE_MIB LESS MORVANE_FREE_MIB)
            set(MORVANE_FREE_MIB ${MORVANE_CGROUP_FREE_MIB})
        endif()
    endif()
endif()
math(EXPR MORVANE_COMPILE_JOBS "${MORVANE_FREE_MIB} / 1500")
if(MORVANE_COMPILE_JOBS LESS 1)
    set(MORVANE_COMPILE_JOBS 1)
endif()
math(EXPR MORVANE_LINK_JOBS "(${MORVANE_COMPILE_JOBS} + 1) / 2")
set_property(GLOBAL APPEND PROPERTY JOB_POOLS compile=${MORVANE_COMPILE_JOBS} link=${MORVANE_LINK_JOBS})
set(CMAKE_JOB_POOL_COMPILE compile)
set(CMAKE_JOB_POOL_LINK link)
set(CMAKE_JOB_POOL_PRECOMPILE_HEADER compile)
