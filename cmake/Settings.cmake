# Built-in key material and deployment values. They are build settings so that a
# deployment can replace them without touching the sources; none is ever logged.
set(Q7_AES_CONSTANT "MossyLanternQuietHarbors" CACHE STRING "24-character AES-192 constant of the key derivation")
set(Q7_DEFAULT_KEY_SEED "1486203957" CACHE STRING "Ten-digit positive seed of the default key")
set(Q7_IV_CHAR "Q" CACHE STRING "Printable character repeated 16 times as the cipher IV")
set(Q7_BUILD_VERSION "10.0.0.99" CACHE STRING "Build version text written to the log")

# Key material that the derivation cannot use must stop the configuration: built with it,
# every derived key would fail at run time. The AES constant is 24 printable ASCII
# characters (a quote or backslash would break the generated header); the seed is a
# positive 32-bit number of exactly ten decimal digits, as "%d" writes it.
function(q7_check_key_settings aes_constant seed)
    string(LENGTH "${aes_constant}" _length)
    if(NOT _length EQUAL 24 OR NOT aes_constant MATCHES "^[ -~]+$" OR aes_constant MATCHES "[\\\"]")
        message(FATAL_ERROR "Q7_AES_CONSTANT must be 24 printable ASCII characters without a quote or backslash (got ${_length} bytes)")
    endif()
    string(LENGTH "${seed}" _length)
    if(NOT _length EQUAL 10 OR NOT seed MATCHES "^[1-9][0-9]+$" OR seed GREATER 2147483647)
        message(FATAL_ERROR "Q7_DEFAULT_KEY_SEED must be ten decimal digits, a positive 32-bit number from 1000000000 to 2147483647 (got ${_length} characters)")
    endif()
endfunction()
q7_check_key_settings("${Q7_AES_CONSTANT}" "${Q7_DEFAULT_KEY_SEED}")

# The configuration-file signing key: the public key file written by "sign-config keygen"
# ("modulus=HEX" and "exponent=HEX" lines), embedded at build time as the only key
# accepted. Without a key file no configuration file is ever accepted. A release build
# (the release presets, scripts/package) is what users install: it refuses the keys of
# tests/config/keys, whose private halves are in the repository, so that nobody but the
# packager can sign a configuration it accepts.
set(Q7_CONFIG_PUBLIC_KEY_FILE "" CACHE FILEPATH
    "Public key file of the configuration-file signing key (empty: accept no signature)")
option(Q7_RELEASE "A build to ship: refuse the repository's test keys" OFF)
set(Q7_TEST_KEY_DIR "${CMAKE_CURRENT_LIST_DIR}/../tests/config/keys")
cmake_path(NORMAL_PATH Q7_TEST_KEY_DIR)

# The modulus and exponent hex of a key file, upper case; empty when a line is missing.
function(q7_read_key_file file out_modulus out_exponent)
    set(_modulus "")
    set(_exponent "")
    file(STRINGS "${file}" _lines REGEX "^(modulus|exponent)=")
    foreach(_line IN LISTS _lines)
        if(_line MATCHES "^modulus=([0-9A-Fa-f]+)$" AND NOT _modulus)
            string(TOUPPER "${CMAKE_MATCH_1}" _modulus)
        elseif(_line MATCHES "^exponent=([0-9A-Fa-f]+)$" AND NOT _exponent)
            string(TOUPPER "${CMAKE_MATCH_1}" _exponent)
        endif()
    endforeach()
    set(${out_modulus} "${_modulus}" PARENT_SCOPE)
    set(${out_exponent} "${_exponent}" PARENT_SCOPE)
endfunction()

# Reads the key file into Q7_CONFIG_MODULUS, Q7_CONFIG_EXPONENT and the key's fingerprint
# Q7_CONFIG_KEY_FINGERPRINT: the SHA-256 of its public key file text as keygen writes it
# (what sha256sum prints for that file; "sign-config verify" prints the same), empty for no
# key. Messages name the file, never its contents.
function(q7_read_config_key file release)
    set(_modulus "")
    set(_exponent "")
    set(_fingerprint "")
    if(file)
        if(NOT EXISTS "${file}" OR IS_DIRECTORY "${file}")
            message(FATAL_ERROR "Q7_CONFIG_PUBLIC_KEY_FILE: no file at ${file}")
        endif()
        q7_read_key_file("${file}" _modulus _exponent)
        string(LENGTH "${_modulus}" _modulus_digits)
        string(LENGTH "${_exponent}" _exponent_digits)
        if(NOT _modulus_digits EQUAL 768 OR NOT _exponent_digits EQUAL 2)
            message(FATAL_ERROR "Q7_CONFIG_PUBLIC_KEY_FILE ${file}: expected a "
                                "3072-bit modulus (768 hex digits) and a one-byte exponent (2 hex "
                                "digits), as sign-config keygen writes them")
        endif()
        # A test key is known by its modulus, so a copy under another name is known too.
        set(_test_key "")
        file(GLOB _test_key_files "${Q7_TEST_KEY_DIR}/*.key")
        foreach(_test_file IN LISTS _test_key_files)
            q7_read_key_file("${_test_file}" _test_modulus _test_exponent)
            if(_test_modulus STREQUAL _modulus)
                set(_test_key "${_test_file}")
            endif()
        endforeach()
        if(_test_key AND release)
            message(FATAL_ERROR "Q7_CONFIG_PUBLIC_KEY_FILE ${file} is a test key of the repository "
                                "(${_test_key}): its private half is public, so anybody could sign "
                                "a configuration this build accepts. A release build takes the "
                                "packager's own public key (sign-config keygen), or none.")
        endif()
        string(SHA256 _fingerprint "modulus=${_modulus}\nexponent=${_exponent}\n")
        if(_test_key)
            message(STATUS "Configuration signing key: the test key ${file} (SHA-256 "
                           "${_fingerprint}); its private half is public, so do not deploy this build")
        else()
            message(STATUS "Configuration signing key: ${file} (SHA-256 ${_fingerprint})")
        endif()
    else()
        message(STATUS "Configuration signing key: none (no configuration file will be accepted)")
    endif()
    set(Q7_CONFIG_MODULUS "${_modulus}" PARENT_SCOPE)
    set(Q7_CONFIG_EXPONENT "${_exponent}" PARENT_SCOPE)
    set(Q7_CONFIG_KEY_FINGERPRINT "${_fingerprint}" PARENT_SCOPE)
endfunction()
q7_read_config_key("${Q7_CONFIG_PUBLIC_KEY_FILE}" "${Q7_RELEASE}")
# `cmake -D... -P cmake/Settings.cmake` runs the checks alone (the tests use it).
if(CMAKE_SCRIPT_MODE_FILE)
    return()
endif()

configure_file(${CMAKE_SOURCE_DIR}/cmake/build_settings.h.in ${CMAKE_BINARY_DIR}/generated/build_settings.h @ONLY)
if(Q7_CONFIG_KEY_FINGERPRINT)
    set(Q7_CONFIG_KEY_TEXT "sha256:${Q7_CONFIG_KEY_FINGERPRINT}")
else()
    set(Q7_CONFIG_KEY_TEXT "none")
endif()
# Compiled into the shared library itself (CMakeLists.txt). The ELF link drops unreferenced
# sections (--gc-sections), so there the text's section is marked to be kept.
if(WIN32)
    set(Q7_BUILD_INFO_KEPT "gnu::used")
else()
    set(Q7_BUILD_INFO_KEPT "gnu::used, gnu::retain")
endif()
set(Q7_BUILD_INFO_SOURCE ${CMAKE_BINARY_DIR}/generated/build_info.cpp)
configure_file(${CMAKE_SOURCE_DIR}/cmake/build_info.cpp.in ${Q7_BUILD_INFO_SOURCE} @ONLY)
add_library(q7_settings INTERFACE)
target_include_directories(q7_settings INTERFACE ${CMAKE_BINARY_DIR}/generated)
