# The 32-bit Windows form: the dependencies cross-built by scripts/build-windows (prefix
# Q7_WIN32_DEPS), the Windows libraries the platform services call, and the exports of
# q7prefs.dll by name and ordinal.
if(NOT CMAKE_SIZEOF_VOID_P EQUAL 4)
    message(FATAL_ERROR "The Windows form is a 32-bit library: use the win32 preset")
endif()

find_path(Q7_CRYPTOPP_INCLUDE cryptopp/cryptlib.h REQUIRED)
find_library(Q7_CRYPTOPP_LIBRARY NAMES cryptopp REQUIRED)
# The name the Linux build's pkg-config lookup gives, so the subsystems link alike.
add_library(PkgConfig::CRYPTOPP STATIC IMPORTED)
set_target_properties(PkgConfig::CRYPTOPP PROPERTIES IMPORTED_LOCATION ${Q7_CRYPTOPP_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES "${Q7_CRYPTOPP_INCLUDE}")
# The Linux headers are found as <cryptopp/...> and as their pkg-config folder.
set_property(TARGET PkgConfig::CRYPTOPP APPEND PROPERTY
    INTERFACE_INCLUDE_DIRECTORIES "${Q7_CRYPTOPP_INCLUDE}/cryptopp")

# localtime_r and its kin, as on Linux; Unicode forms of the system calls.
add_compile_definitions(_POSIX_THREAD_SAFE_FUNCTIONS=200112L UNICODE _UNICODE
    _WIN32_WINNT=0x0601 WINVER=0x0601)

# Programs and DLLs side by side, as Windows finds a program's DLLs in its own folder.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)

# Windows services of src/platform/ (the IP helper library is loaded at run time).
set(Q7_PLATFORM_LIBS ole32 oleaut32 wbemuuid uuid setupapi cfgmgr32 shell32 advapi32)

# q7prefs.dll exports exactly initialize, processMessage and finalize, undecorated, at
# the ordinals of the module-definition file; no symbol of the static parts leaks out.
function(q7_windows_exports target)
    set(def ${CMAKE_SOURCE_DIR}/src/library/exports.def)
    target_sources(${target} PRIVATE ${def})
    target_link_options(${target} PRIVATE -Wl,--no-undefined -Wl,--kill-at)
    set_target_properties(${target} PROPERTIES PREFIX "" LINK_DEPENDS ${def})
endfunction()

# The DLL gives back what its run-time libraries hold when it is unloaded
# (src/platform/runtime_release_win.cpp). It links the thread library scripts/build-windows
# built beside the other dependencies, which can release itself; the toolchain's cannot.
function(q7_windows_runtime_release target)
    set(threads ${Q7_WIN32_DEPS}/lib/libpthread.a)
    if(NOT EXISTS ${threads})
        message(FATAL_ERROR "${threads} is missing: run scripts/build-windows")
    endif()
    target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/src/platform/runtime_release_win.cpp)
    # Found before the toolchain's by the -lpthread the compiler driver adds.
    target_link_directories(${target} PRIVATE ${Q7_WIN32_DEPS}/lib)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${threads})
endfunction()

# The DLL's version resource (windres): file and product version of the project, the
# product and file names.
enable_language(RC)
function(q7_windows_version_resource target)
    string(REPLACE "." "," Q7_RC_VERSION_COMMAS "${PROJECT_VERSION}")
    set(rc ${CMAKE_BINARY_DIR}/${target}_version.rc)
    configure_file(${CMAKE_SOURCE_DIR}/cmake/version.rc.in ${rc} @ONLY)
    target_sources(${target} PRIVATE ${rc})
endfunction()

# The DLL as shipped: stripped, its debug information in <name>.debug beside it, found by
# a debugger through the debug link the DLL keeps. A 32-bit host maps all of the DLL.
option(Q7_SPLIT_DEBUG_INFO "Strip the DLL and keep its debug information beside it" ON)
function(q7_windows_split_debug_info target)
    if(NOT Q7_SPLIT_DEBUG_INFO)
        return()
    endif()
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE_NAME:${target}>
                $<TARGET_FILE_NAME:${target}>.debug
        COMMAND ${CMAKE_OBJCOPY} --strip-all
                --add-gnu-debuglink=$<TARGET_FILE_NAME:${target}>.debug
                $<TARGET_FILE_NAME:${target}>
        WORKING_DIRECTORY $<TARGET_FILE_DIR:${target}>
        COMMENT "Stripping ${target}, debug information in $<TARGET_FILE_NAME:${target}>.debug"
        VERBATIM)
endfunction()
