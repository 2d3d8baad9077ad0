# Run at install time (install(CODE)): writes q7prefs.pc for the prefix being installed to,
# under DESTDIR when one is set, and records it in the install manifest.
set(Q7_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(_q7_pc "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${Q7_PC_LIBDIR}/pkgconfig/q7prefs.pc")
message(STATUS "Installing: ${_q7_pc}")
configure_file("${Q7_PC_TEMPLATE}" "${_q7_pc}" @ONLY)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${_q7_pc}")
