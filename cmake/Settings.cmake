# Built-in key material and deployment values. They are build settings so that a
# deployment can replace them without touching the sources; none is ever logged.
set(Q7_AES_CONSTANT "MossyLanternQuietHarbors" CACHE STRING "24-character AES-192 constant of the key derivation")
set(Q7_DEFAULT_KEY_SEED "1486203957" CACHE STRING "Ten-digit positive seed of the default key")
set(Q7_IV_CHAR "Q" CACHE STRING "Printable character repeated 16 times as the cipher IV")
set(Q7_CONFIG_PUBLIC_KEY_FILE "${CMAKE_SOURCE_DIR}/cmake/config_public_key.txt" CACHE FILEPATH
    "Hex modulus and exponent of the configuration-file signing key")
set(Q7_BUILD_VERSION "10.0.0.99" CACHE STRING "Build version text written to the log")

set(Q7_CONFIG_MODULUS "")
set(Q7_CONFIG_EXPONENT "")
if(EXISTS "${Q7_CONFIG_PUBLIC_KEY_FILE}")
    file(STRINGS "${Q7_CONFIG_PUBLIC_KEY_FILE}" _q7_key_lines REGEX "^[a-z]+=")
    foreach(_line IN LISTS _q7_key_lines)
        if(_line MATCHES "^modulus=([0-9A-Fa-f]+)")
            set(Q7_CONFIG_MODULUS "${CMAKE_MATCH_1}")
        elseif(_line MATCHES "^exponent=([0-9A-Fa-f]+)")
            set(Q7_CONFIG_EXPONENT "${CMAKE_MATCH_1}")
        endif()
    endforeach()
endif()

configure_file(${CMAKE_SOURCE_DIR}/cmake/build_settings.h.in ${CMAKE_BINARY_DIR}/generated/build_settings.h @ONLY)
add_library(q7_settings INTERFACE)
target_include_directories(q7_settings INTERFACE ${CMAKE_BINARY_DIR}/generated)
