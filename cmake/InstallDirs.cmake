# The install folders (GNUInstallDirs), with libraries in Debian's multiarch folder under
# any prefix: the dynamic linker and pkg-config search it under /usr/local as under /usr.
# Included by every folder that needs them (GNUInstallDirs sets folder-scope variables).
if(CMAKE_LIBRARY_ARCHITECTURE AND NOT DEFINED CACHE{CMAKE_INSTALL_LIBDIR})
    set(CMAKE_INSTALL_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE} CACHE PATH "Object code libraries (LIBDIR)")
endif()
include(GNUInstallDirs)
