# What `cmake --install` puts on a machine and what `cpack -G DEB` packages: the library
# with its SONAME, the host header, pkg-config and CMake package files for host
# developers, the tools and their manual pages.
include(${CMAKE_SOURCE_DIR}/cmake/InstallDirs.cmake)
include(CMakePackageConfigHelpers)

# The SONAME carries the major version: a host built against 10 keeps loading any 10.x.
set_target_properties(q7prefs PROPERTIES
    VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}
    SOVERSION ${PROJECT_VERSION_MAJOR})

install(TARGETS q7prefs EXPORT q7prefsTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${CMAKE_SOURCE_DIR}/include/q7prefs/host_api.h
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/q7prefs)

# find_package(q7prefs) gives the imported target q7prefs::q7prefs.
set(q7_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/q7prefs)
install(EXPORT q7prefsTargets NAMESPACE q7prefs:: DESTINATION ${q7_cmake_dir})
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/q7prefsConfig.cmake.in
    ${CMAKE_BINARY_DIR}/q7prefsConfig.cmake INSTALL_DESTINATION ${q7_cmake_dir})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/q7prefsConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/q7prefsConfig.cmake ${CMAKE_BINARY_DIR}/q7prefsConfigVersion.cmake
    DESTINATION ${q7_cmake_dir})

# q7prefs.pc names the prefix the files really land in, which is known only at install
# time (`--prefix`, or the package's /usr), so it is written then.
install(CODE "
    set(Q7_PC_TEMPLATE \"${CMAKE_SOURCE_DIR}/cmake/q7prefs.pc.in\")
    set(Q7_PC_LIBDIR \"${CMAKE_INSTALL_LIBDIR}\")
    set(Q7_PC_INCLUDEDIR \"${CMAKE_INSTALL_INCLUDEDIR}\")
    set(Q7_PC_VERSION \"${PROJECT_VERSION}\")
    include(\"${CMAKE_SOURCE_DIR}/cmake/WritePkgConfig.cmake\")")

# The tools, each with a manual page made from its own --help output so the two cannot
# drift apart.
function(q7_install_tool target)
    install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    set(page ${CMAKE_BINARY_DIR}/man/${target}.1)
    add_custom_command(OUTPUT ${page}.gz
        COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:${target}> -DNAME=${target}
                "-DSOURCE=q7prefs ${PROJECT_VERSION}" -DOUTPUT=${page} -P ${CMAKE_SOURCE_DIR}/cmake/HelpToMan.cmake
        COMMAND gzip -9nf ${page}
        DEPENDS ${target} ${CMAKE_SOURCE_DIR}/cmake/HelpToMan.cmake
        COMMENT "Manual page of ${target}" VERBATIM)
    add_custom_target(${target}-man ALL DEPENDS ${page}.gz)
    install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()

q7_install_tool(prefs-host)
if(TARGET sign-config)
    q7_install_tool(sign-config)
endif()

# What Debian asks of every package: the copyright file, in the machine-readable format,
# and the package's changelog, compressed as dpkg-deb and lintian expect (-9n: the same
# bytes at every build).
install(FILES ${CMAKE_SOURCE_DIR}/cmake/debian/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
set(q7_changelog ${CMAKE_BINARY_DIR}/debian/changelog.Debian.gz)
add_custom_command(OUTPUT ${q7_changelog}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/debian
    COMMAND sh -c "gzip -9nc '${CMAKE_SOURCE_DIR}/cmake/debian/changelog' > '${q7_changelog}'"
    DEPENDS ${CMAKE_SOURCE_DIR}/cmake/debian/changelog
    COMMENT "Debian changelog" VERBATIM)
add_custom_target(q7-changelog ALL DEPENDS ${q7_changelog})
install(FILES ${q7_changelog} DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The package revision; the changelog's latest entry must name this very version.
set(q7_debian_revision 1)
file(STRINGS ${CMAKE_SOURCE_DIR}/cmake/debian/changelog q7_changelog_head LIMIT_COUNT 1)
if(NOT q7_changelog_head MATCHES "^q7prefs \\(${PROJECT_VERSION}-${q7_debian_revision}\\) ")
    message(FATAL_ERROR "cmake/debian/changelog: the latest entry must be for "
                        "${PROJECT_VERSION}-${q7_debian_revision}, not: ${q7_changelog_head}")
endif()

# The Debian package. Its dependencies come from what the installed binaries link
# (dpkg-shlibdeps), so they follow the build instead of a hand-kept list.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME q7prefs)
set(CPACK_PACKAGE_VENDOR "Zelbo")
set(CPACK_PACKAGE_CONTACT "q7prefs maintainers <q7prefs@zelbo.invalid>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${q7_debian_revision})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "preferences extension library for desktop hosts")
set(CPACK_PACKAGE_DESCRIPTION "libq7prefs.so keeps preference values per application, global or
per person, for the host that loads it: clear values in .prefs XML files,
encrypted values in an SQLite store. The package holds the library, the C
header, pkg-config and CMake files for host developers, and the prefs-host
command-line host.")
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
# Installed with DESTDIR, so that the install-time prefix (the one q7prefs.pc names) is
# the package's /usr.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The packaged binaries are stripped, and their debugging information goes into
# q7prefs-dbgsym (a .ddeb beside the .deb), found by build id under /usr/lib/debug. CPack
# splits it off only from binaries it finds unstripped, so it does the stripping itself.
set(CPACK_STRIP_FILES OFF)
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/debian/DbgsymPackage.cmake)
# The library's folder is in the dynamic linker's cache: dpkg's ldconfig trigger renews it.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_SOURCE_DIR}/cmake/debian/triggers)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
