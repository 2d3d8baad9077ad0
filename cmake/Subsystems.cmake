# q7_subsystem(name DEPS ...): one static library from the sources of src/<name>/.
# Sources are globbed so that a new component needs no edit here.
function(q7_subsystem name)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${name}/*.cpp)
    # The run-time release belongs to the shared library only.
    list(FILTER srcs EXCLUDE REGEX "/src/platform/runtime_release_win\\.cpp$")
    q7_select_target_sources(srcs)
    if(srcs)
        add_library(q7_${name} STATIC ${srcs})
        # Bound inside whatever links them: the shared library shows only its exports, and
        # the compiler may inline and call directly what nothing outside can replace. (A
        # Windows DLL exports only what its module-definition file names.)
        if(NOT WIN32)
            set_target_properties(q7_${name} PROPERTIES CXX_VISIBILITY_PRESET hidden
                                                        VISIBILITY_INLINES_HIDDEN ON)
        endif()
        target_include_directories(q7_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/include)
        target_link_libraries(q7_${name} PUBLIC ${ARG_DEPS})
    else()
        add_library(q7_${name} INTERFACE)
        target_include_directories(q7_${name} INTERFACE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/include)
        target_link_libraries(q7_${name} INTERFACE ${ARG_DEPS})
    endif()
endfunction()

# A service with a second, Windows form has name_win.cpp beside its Linux name.cpp: a
# Windows build takes the twin instead, any other build leaves every *_win.cpp out. A
# file without a twin serves both.
function(q7_select_target_sources var)
    set(srcs ${${var}})
    if(WIN32)
        foreach(src IN LISTS srcs)
            if(src MATCHES "^(.*)_win\\.cpp$")
                list(REMOVE_ITEM srcs "${CMAKE_MATCH_1}.cpp")
            endif()
        endforeach()
    else()
        list(FILTER srcs EXCLUDE REGEX "_win\\.cpp$")
    endif()
    set(${var} ${srcs} PARENT_SCOPE)
endfunction()
