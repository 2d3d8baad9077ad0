# The layers of src/, declared once, lowest first. Each is the folder src/<name>/ and,
# all but "library" (the shared library itself), the static library q7_<name>.
#
# A layer's sources include only its own headers and those of the layers after DEPS,
# which it links; LIBS are the outside libraries it links. Every layer after DEPS must
# stand earlier in this list, so two layers can never need each other. The CTest check
# layers_include_check (cmake/CheckLayers.cmake) fails on an #include "x/..." in src/<y>/
# when x is not y and not one of y's own DEPS: a layer names each layer it includes,
# even one that it also reaches through another.
include_guard(GLOBAL)

set(Q7_LAYERS "")

# q7_layer(name [DEPS layer...] [LIBS target...]): records the layer and, but for the
# library, makes its static library.
function(q7_layer name)
    cmake_parse_arguments(ARG "" "" "DEPS;LIBS" ${ARGN})
    set(links "")
    foreach(dep IN LISTS ARG_DEPS)
        if(NOT dep IN_LIST Q7_LAYERS)
            message(FATAL_ERROR "layer ${name} depends on ${dep}, which is not declared "
                                "before it in cmake/Layers.cmake")
        endif()
        list(APPEND links q7_${dep})
    endforeach()
    if(NOT name STREQUAL "library")
        q7_subsystem(${name} DEPS ${links} ${ARG_LIBS})
    endif()
    set(Q7_LAYERS ${Q7_LAYERS} ${name} PARENT_SCOPE)
    set(Q7_LAYER_DEPS_${name} ${ARG_DEPS} PARENT_SCOPE)
endfunction()

# The platform services: Linux stand-ins, or the Windows calls (name_win.cpp).
q7_layer(platform LIBS Threads::Threads ${Q7_PLATFORM_LIBS})
# Native strings, UTF conversion, wide formatting, checked conversions: pure, below the log.
q7_layer(base)
# The file logger, its targets and the host and utility log routes.
q7_layer(log DEPS base platform LIBS q7_settings)
# Files, strings and encodings, well-known folders, registry reads.
q7_layer(util DEPS base platform log)
# The XML document wrapper.
q7_layer(xml DEPS base platform log util LIBS ${Q7_PUGIXML})
# The machine signature: disk serials, network adapters, user name.
q7_layer(identity DEPS base platform log util)
# The crypt engine and key derivation.
q7_layer(crypt DEPS base platform log identity LIBS PkgConfig::CRYPTOPP q7_settings)
# The secure value store.
q7_layer(store DEPS base platform log util identity crypt LIBS SQLite::SQLite3)
# The signed local configuration: its digest, key, signature and check.
q7_layer(config DEPS base platform log util xml LIBS PkgConfig::CRYPTOPP q7_settings)
# The host records, message routing and the processor framework.
q7_layer(entry DEPS base platform log xml)
# The preferences processor: handlers, manager, .prefs files, secure store access.
q7_layer(prefs DEPS base platform log util xml store config entry)
# The three exports over the preferences processor (src/library/exports.*).
q7_layer(library DEPS entry prefs)
