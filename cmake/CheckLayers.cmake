# cmake -DQ7_SOURCE_DIR=... -DQ7_LAYERS_FILE=... -P CheckLayers.cmake
#
# Fails when an #include "x/..." breaks the declared layers (cmake/Layers.cmake):
#   - in src/<y>/, x must be y itself or one of y's own DEPS;
#   - in tests/<suite>/, x must be a layer the suite declares (tests/CMakeLists.txt) or
#     one that those stand on, directly or not ("shared" suites see no layer at all).
# Every folder of src/ must be a declared layer. A first component that names no layer
# (the public q7prefs/ header, the suites' own and shared helpers) is not a layer's, nor
# is a path that only tests/ holds.
cmake_minimum_required(VERSION 3.25)
include(${Q7_LAYERS_FILE})

set(q7_faults "")

# The layers below `layers`, through their DEPS, with `layers` themselves.
function(q7_layer_closure out)
    set(done "")
    set(todo ${ARGN})
    while(todo)
        list(POP_FRONT todo layer)
        if(layer IN_LIST done)
            continue()
        endif()
        list(APPEND done ${layer})
        list(APPEND todo ${Q7_LAYER_DEPS_${layer}})
    endwhile()
    set(${out} ${done} PARENT_SCOPE)
endfunction()

# Appends to q7_faults one line per include of a layer outside `allowed` in `folder`.
function(q7_check_folder folder owner allowed)
    file(GLOB_RECURSE files ${Q7_SOURCE_DIR}/${folder}/*.h ${Q7_SOURCE_DIR}/${folder}/*.cpp
         ${Q7_SOURCE_DIR}/${folder}/*.c)
    set(faults ${q7_faults})
    foreach(file IN LISTS files)
        file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"/]+/")
        foreach(line IN LISTS lines)
            string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" path "${line}")
            string(REGEX REPLACE "/.*$" "" x "${path}")
            if(NOT x IN_LIST Q7_LAYERS AND NOT IS_DIRECTORY ${Q7_SOURCE_DIR}/src/${x})
                continue()
            endif()
            # A suite's helper (tests/identity/fixture_tools.h) shares its folder's name
            # with a layer but is no part of it.
            if(NOT EXISTS ${Q7_SOURCE_DIR}/src/${path} AND EXISTS ${Q7_SOURCE_DIR}/tests/${path})
                continue()
            endif()
            if(NOT x IN_LIST allowed)
                file(RELATIVE_PATH rel ${Q7_SOURCE_DIR} ${file})
                string(STRIP "${line}" line)
                list(APPEND faults "${rel}: ${line}: ${owner} does not declare ${x}")
            endif()
        endforeach()
    endforeach()
    set(q7_faults ${faults} PARENT_SCOPE)
endfunction()

file(GLOB src_dirs LIST_DIRECTORIES true ${Q7_SOURCE_DIR}/src/*)
foreach(dir IN LISTS src_dirs)
    get_filename_component(name ${dir} NAME)
    if(IS_DIRECTORY ${dir} AND NOT name IN_LIST Q7_LAYERS)
        list(APPEND q7_faults "src/${name}/ is not a layer of cmake/Layers.cmake")
    endif()
endforeach()

foreach(layer IN LISTS Q7_LAYERS)
    q7_check_folder(src/${layer} "layer ${layer}" "${layer};${Q7_LAYER_DEPS_${layer}}")
endforeach()

foreach(suite IN LISTS Q7_TEST_SUITES)
    set(declared ${Q7_TEST_LAYERS_${suite}})
    list(REMOVE_ITEM declared shared none)
    q7_layer_closure(allowed ${declared})
    q7_check_folder(tests/${suite} "tests/${suite}" "${allowed}")
endforeach()

if(q7_faults)
    list(JOIN q7_faults "\n  " text)
    message(FATAL_ERROR "includes outside the declared layers:\n  ${text}")
endif()
message(STATUS "every include stays within the declared layers")
