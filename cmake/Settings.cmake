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
# `cmake -D... -P cmake/Settings.cmake` runs the checks alone (the tests use it).
if(CMAKE_SCRIPT_MODE_FILE)
    return()
endif()

# The configuration-file signing key: the public key file written by "sign-config keygen"
# ("modulus=HEX" and "exponent=HEX" lines), embedded at build time as the only key
# accepted. Without a key file no configuration file is ever accepted.
set(Q7_CONFIG_PUBLIC_KEY_FILE "" CACHE FILEPATH
    "Public key file of the configuration-file signing key (empty: accept no signature)")
set(Q7_CONFIG_MODULUS "")
set(Q7_CONFIG_EXPONENT "")
if(Q7_CONFIG_PUBLIC_KEY_FILE)
    if(NOT EXISTS "${Q7_CONFIG_PUBLIC_KEY_FILE}")
        message(FATAL_ERROR "Q7_CONFIG_PUBLIC_KEY_FILE: no file at ${Q7_CONFIG_PUBLIC_KEY_FILE}")
    endif()
    file(STRINGS "${Q7_CONFIG_PUBLIC_KEY_FILE}" _q7_key_lines REGEX "^(modulus|exponent)=")
    foreach(_line IN LISTS _q7_key_lines)
        if(_line MATCHES "^modulus=([0-9A-Fa-f]+)$" AND NOT Q7_CONFIG_MODULUS)
            set(Q7_CONFIG_MODULUS "${CMAKE_MATCH_1}")
        elseif(_line MATCHES "^exponent=([0-9A-Fa-f]+)$" AND NOT Q7_CONFIG_EXPONENT)
            set(Q7_CONFIG_EXPONENT "${CMAKE_MATCH_1}")
        endif()
    endforeach()
    string(LENGTH "${Q7_CONFIG_MODULUS}" _q7_modulus_digits)
    string(LENGTH "${Q7_CONFIG_EXPONENT}" _q7_exponent_digits)
    if(NOT _q7_modulus_digits EQUAL 768 OR NOT _q7_exponent_digits EQUAL 2)
        message(FATAL_ERROR "Q7_CONFIG_PUBLIC_KEY_FILE ${Q7_CONFIG_PUBLIC_KEY_FILE}: expected a "
                            "3072-bit modulus (768 hex digits) and a one-byte exponent (2 hex "
                            "digits), as sign-config keygen writes them")
    endif()
    if(Q7_CONFIG_PUBLIC_KEY_FILE MATCHES "^${CMAKE_SOURCE_DIR}/tests/")
        message(STATUS "Configuration signing key: the test key (${Q7_CONFIG_PUBLIC_KEY_FILE}); "
                       "its private half is public, so do not deploy this build")
    endif()
else()
    message(STATUS "Configuration signing key: none (no configuration file will be accepted)")
endif()

configure_file(${CMAKE_SOURCE_DIR}/cmake/build_settings.h.in ${CMAKE_BINARY_DIR}/generated/build_settings.h @ONLY)
add_library(q7_settings INTERFACE)
target_include_directories(q7_settings INTERFACE ${CMAKE_BINARY_DIR}/generated)
