# Crypto++ on Linux, as the imported target PkgConfig::CRYPTOPP that the layers link: its
# static archive, so that a binary carries the parts it uses, bound at link time. Loaded as
# a shared library it brings some 30,000 symbol relocations that the dynamic linker does
# before a host's first call returns, more than the rest of a first operation. The shared
# library stays named by CRYPTOPP_LINK_LIBRARIES for programs that stand for a plain user
# of it (the benchmark floors).
include_guard(GLOBAL)

pkg_check_modules(CRYPTOPP REQUIRED libcrypto++)
find_library(Q7_CRYPTOPP_ARCHIVE NAMES libcrypto++.a HINTS ${CRYPTOPP_LIBRARY_DIRS} REQUIRED)
add_library(PkgConfig::CRYPTOPP STATIC IMPORTED)
set_target_properties(PkgConfig::CRYPTOPP PROPERTIES IMPORTED_LOCATION ${Q7_CRYPTOPP_ARCHIVE})
if(CRYPTOPP_INCLUDE_DIRS)
    set_target_properties(PkgConfig::CRYPTOPP PROPERTIES
        INTERFACE_INCLUDE_DIRECTORIES "${CRYPTOPP_INCLUDE_DIRS}")
endif()
