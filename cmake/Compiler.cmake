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
