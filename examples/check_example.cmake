cmake_minimum_required(VERSION 3.25)
# Runs one example host and compares what it prints on stdout with the output block the
# guide shows for it: the fenced block after the line "<!-- output of BLOCK -->".
#   cmake -DPROGRAM=... [-DARGUMENT=...] [-DEMULATOR=...] -DGUIDE=... -DBLOCK=... -DWORK=...
#         -P check_example.cmake
foreach(var PROGRAM GUIDE BLOCK WORK)
    if(NOT ${var})
        message(FATAL_ERROR "check_example: ${var} is not set")
    endif()
endforeach()

# A throwaway root for every folder the library reads. Under an emulator (Wine) the
# program already runs in a throwaway Windows profile of its own.
if(NOT EMULATOR)
    file(REMOVE_RECURSE ${WORK})
    foreach(dir home tmp registry system programs)
        file(MAKE_DIRECTORY ${WORK}/${dir})
    endforeach()
    file(CHMOD ${WORK}/tmp DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
    set(ENV{HOME} ${WORK}/home)
    set(ENV{TMPDIR} ${WORK}/tmp)
    set(ENV{XDG_RUNTIME_DIR} ${WORK}/tmp)
    set(ENV{XDG_DATA_HOME} ${WORK}/home/.local/share)
    set(ENV{XDG_CONFIG_HOME} ${WORK}/home/.config)
    set(ENV{XDG_CACHE_HOME} ${WORK}/home/.cache)
    set(ENV{XDG_STATE_HOME} ${WORK}/home/.local/state)
    set(ENV{Q7_REGISTRY_ROOT} ${WORK}/registry)
    set(ENV{Q7_SYSTEM_ROOT} ${WORK}/system)
    set(ENV{Q7_PROGRAM_FILES} ${WORK}/programs)
endif()

execute_process(COMMAND ${EMULATOR} ${PROGRAM} ${ARGUMENT}
    OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} exited with ${status}\nstdout:\n${output}\nstderr:\n${errors}")
endif()
# A Windows program's text-mode stdout ends its lines with CR LF.
string(REPLACE "\r\n" "\n" output "${output}")

file(READ ${GUIDE} guide)
set(marker "<!-- output of ${BLOCK} -->\n```text\n")
string(FIND "${guide}" "${marker}" at)
if(at EQUAL -1)
    message(FATAL_ERROR "${GUIDE} has no output block for ${BLOCK}")
endif()
string(LENGTH "${marker}" length)
math(EXPR at "${at} + ${length}")
string(SUBSTRING "${guide}" ${at} -1 rest)
string(FIND "${rest}" "```" end)
string(SUBSTRING "${rest}" 0 ${end} expected)

if(NOT output STREQUAL expected)
    message(FATAL_ERROR "${BLOCK} printed\n${output}\nbut the guide shows\n${expected}\n"
                        "stderr:\n${errors}")
endif()
message(STATUS "${BLOCK} printed what the guide shows")
