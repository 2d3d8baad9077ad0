# The test suites of the Windows form (win32 preset, run under Wine by scripts/wine-run).
# Built: the host-level suites, through the three exports of q7prefs.dll, and the
# Windows services behind src/platform/ (tests/*_windows/). Left out, by
# name and with the reason, are the sources and cases that need what only the Linux form
# has: fork and signals, flock, another user to switch to, or a Linux fixture root (a
# registry or system tree of files that the Windows services do not read).
set(Q7_WIN32_TEST_SUITES api_entry api_prefs api_xml api_config api_host api_store
    # The platform services and the machine identity on the Windows services themselves.
    platform_windows identity_windows
    # Component suites whose cases do not rest on the Linux stand-ins' fixture trees.
    util util_files prefs config
    # q7prefs.dll loaded and unloaded by a host, again and again.
    dll_lifecycle)
# Not built: entry and xml (their fake hosts pass char16_t texts and callbacks to the
# library's own functions, whose Windows form takes wchar_t: the api_* suites cover that
# boundary through the DLL),
# identity (Linux fixture trees of sysfs, udev and pci.ids; identity_windows reads the
# Windows services instead), crypt and build_settings (their reference values come from
# Linux tools, python3 and cmake, run by the test), log (other processes through fork,
# groups and signals around the log file) and platform (the Linux stand-ins themselves:
# environment variables, the registry's file tree; platform_windows tests the Windows form),
# store (its cases read the log and run writers in other processes through fork),
# store_keys, store_api and prefs_secure (machine identities from Linux fixture trees),
# reliability and fuzz (fault switches over the Linux calls, forked crash loops, libFuzzer).

set(Q7_WIN32_EXCLUDED_SOURCES
    # Other processes through fork, killed writers and flock on the files.
    api_prefs/concurrency_test.cpp
    api_prefs/files_test.cpp
    # The help examples through /bin/sh; watch in a forked child ended by a signal.
    api_host/host_watch_test.cpp
    # Plants store rows with the Linux sqlite3 shell.
    api_prefs/host_store_rows_test.cpp
    api_store/encrypted_values_test.cpp
    # Ask the Linux system's XML parsers (python3, xmllint) about the files written.
    api_xml/value_roundtrip_test.cpp
    # Pass char16_t host callbacks to the library's own functions (wchar_t on Windows).
    util/string_utils_test.cpp
    # The Linux stand-ins' registry file tree and folder variables.
    util/registry_reader_test.cpp
    util/well_known_folders_test.cpp
    # Reads the log through Linux helpers.
    util_files/file_utils_test.cpp
    # Killed writers in forked processes.
    prefs/file_format_test.cpp
    # A FIFO planted at the file's name (mkfifo).
    config/signature_status_test.cpp
)

# Cases (Suite.Case) reported as not run on this target.
set(Q7_WIN32_SKIPPED_TESTS
    # Run the Linux reference signer (python3) and tools by a Linux path.
    SignConfigTool.KeygenSignVerify
    ReferenceSigner.ItsSignaturesPassTheLibrarysCheck
    ReferenceSigner.SignConfigSignaturesPassItsVerifier
    # Reads the ELF dynamic symbols with nm (export_table_win.cpp reads the DLL's table).
    ExportTable.ExactlyTheThreeEntryPoints
    # Folder names with < and >, which Windows file names cannot hold, under the Linux
    # stand-in's program files variable.
    ConfigPath.MarkupInTheFolderNameIsEscapedInTheAnswer
    # Application ids that differ only in case: Windows file names do not tell them apart,
    # so "a" and "A" share one .prefs file there.
    Messages.NamesThatCouldReachAnotherNameAnswerFailure
)

# setenv and its kin for the tests, by the Windows run-time's names.
add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:SHELL:-include ${CMAKE_CURRENT_SOURCE_DIR}/support/win32_shims.h>")

# A Windows host's C compiler: the fake extension keeps its texts as char16_t too.
target_compile_definitions(q7_fake_extension PRIVATE Q7_HOST_CHAR16)
# A module has no "lib" prefix on Windows, as a Windows host names it.
set_target_properties(q7_fake_extension PROPERTIES PREFIX "")

function(q7_win32_filter_sources suite var)
    set(kept "")
    foreach(src IN LISTS ${var})
        file(RELATIVE_PATH rel ${CMAKE_CURRENT_SOURCE_DIR} ${src})
        if(NOT rel IN_LIST Q7_WIN32_EXCLUDED_SOURCES)
            list(APPEND kept ${src})
        endif()
    endforeach()
    set(${var} ${kept} PARENT_SCOPE)
endfunction()

# The skipped cases stay visible: CTest lists them as disabled ("Not Run").
function(q7_win32_skip_tests)
    set(file ${CMAKE_CURRENT_BINARY_DIR}/win32_skipped_tests.cmake)
    set(text "")
    foreach(t IN LISTS Q7_WIN32_SKIPPED_TESTS)
        string(APPEND text "set_tests_properties(\"${t}\" PROPERTIES DISABLED TRUE)\n")
    endforeach()
    file(WRITE ${file} "${text}")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
endfunction()

# The load and unload cycles of tests/dll_lifecycle (the environment variable
# Q7_UNLOAD_TEST_CYCLES overrides it for one run).
set(Q7_UNLOAD_TEST_CYCLES 1000 CACHE STRING "Load and unload cycles of the DLL lifecycle test")

# The lifecycle suite loads the DLL itself, by its path beside the program: it is built
# first, never linked.
function(q7_win32_lifecycle_suite)
    # The shipped-form cases read the DLL's version resource.
    if(TARGET test_api_entry)
        target_link_libraries(test_api_entry PRIVATE version)
    endif()
    if(TARGET test_dll_lifecycle)
        add_dependencies(test_dll_lifecycle q7prefs)
        target_compile_definitions(test_dll_lifecycle PRIVATE
            Q7_UNLOAD_TEST_CYCLES=${Q7_UNLOAD_TEST_CYCLES})
        # A cycle takes about 0.15 s under Wine on one core; the limit only stops a hang.
        set(file ${CMAKE_CURRENT_BINARY_DIR}/win32_lifecycle_tests.cmake)
        file(WRITE ${file} "set_tests_properties(\"LoadUnload.RepeatedSessionsGiveBackWhatEachLoadTook\" PROPERTIES TIMEOUT 1800)\n")
        set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
    endif()
endfunction()
