# pugixml for the layers, as Q7_PUGIXML: its static archive where the package has one, so
# that the library calls it directly. Reading a message's arguments steps through the parsed
# tree with a library call per step; through a shared library's indirections those calls
# cost about a tenth of a cached "GetValue". Elsewhere (the Windows form) the package's own
# target. A pugixml fix then reaches the library only through a rebuild of this package.
include_guard(GLOBAL)

if(TARGET pugixml::static)
    set(Q7_PUGIXML pugixml::static)
else()
    set(Q7_PUGIXML pugixml::pugixml)
endif()
