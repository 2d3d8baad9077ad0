# q7_subsystem(name DEPS ...): one static library from the sources of src/<name>/.
# Sources are globbed so that a new component needs no edit here.
function(q7_subsystem name)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${name}/*.cpp)
    # exports.cpp belongs to the shared library only.
    list(FILTER srcs EXCLUDE REGEX "/src/entry/exports\\.cpp$")
    if(srcs)
        add_library(q7_${name} STATIC ${srcs})
        target_include_directories(q7_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/include)
        target_link_libraries(q7_${name} PUBLIC ${ARG_DEPS})
    else()
        add_library(q7_${name} INTERFACE)
        target_include_directories(q7_${name} INTERFACE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/include)
        target_link_libraries(q7_${name} INTERFACE ${ARG_DEPS})
    endif()
endfunction()
