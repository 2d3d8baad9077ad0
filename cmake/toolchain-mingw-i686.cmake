# Cross-building for 32-bit Windows with the mingw-w64 i686 compilers (POSIX thread
# model). Dependencies come from the prefix in Q7_WIN32_DEPS (scripts/build-windows
# builds it); programs run under Wine through the emulator set here.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(Q7_WIN32_TRIPLE i686-w64-mingw32)
set(CMAKE_C_COMPILER ${Q7_WIN32_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${Q7_WIN32_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${Q7_WIN32_TRIPLE}-windres)
set(CMAKE_AR ${Q7_WIN32_TRIPLE}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${Q7_WIN32_TRIPLE}-ranlib CACHE FILEPATH "")

# Default: the cache's "current" link, which scripts/build-windows points at the prefix
# it built last.
if(NOT Q7_WIN32_DEPS)
    if(DEFINED ENV{Q7_WIN32_DEPS})
        set(Q7_WIN32_DEPS "$ENV{Q7_WIN32_DEPS}")
    elseif(DEFINED ENV{Q7_WIN32_CACHE})
        set(Q7_WIN32_DEPS "$ENV{Q7_WIN32_CACHE}/current")
    elseif(DEFINED ENV{XDG_CACHE_HOME})
        set(Q7_WIN32_DEPS "$ENV{XDG_CACHE_HOME}/q7prefs-win32/current")
    else()
        set(Q7_WIN32_DEPS "$ENV{HOME}/.cache/q7prefs-win32/current")
    endif()
endif()
set(Q7_WIN32_DEPS "${Q7_WIN32_DEPS}" CACHE PATH "Prefix of the cross-built dependencies")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES Q7_WIN32_DEPS)

set(CMAKE_FIND_ROOT_PATH /usr/${Q7_WIN32_TRIPLE} ${Q7_WIN32_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs run under Wine, each in a throwaway Windows profile.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run)

# The DLL and the programs carry their run-time libraries (C++, GCC, threads) inside, so
# that a Windows host needs no other file beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")
