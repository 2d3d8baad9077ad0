# Built-in key material and deployment values. They are build settings so that a
# deployment can replace them without touching the sources; none is ever logged.
set(Q7_AES_CONSTANT "MossyLanternQuietHarbors" CACHE STRING "24-character AES-192 constant of the key derivation")
set(Q7_DEFAULT_KEY_SEED "1486203957" CACHE STRING "Ten-digit positive seed of the default key")
set(Q7_IV_CHAR "Q" CACHE STRING "Printable character repeated 16 times as the cipher IV")
set(Q7_BUILD_VERSION "10.0.0.99" CACHE STRING "Build version text written to the log")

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
