# Each layer's headers are reachable only through its own target. A target's headers are
# linked, one symbolic link per header, into a folder of the build tree that only that target
# exposes; so "core/Correction.h" resolves for horavell_core and whatever links it, and a stray
# "#include "ui/Main.h"" in core/ fails to compile. Executables at the top (tests, benchmarks)
# see the whole source tree; tools/check_includes.py checks what every file includes.

# horavell_headers(TARGET PUBLIC|PRIVATE|INTERFACE [FOLDER DIR]): the headers directly in DIR
# (default: the folder of the calling CMakeLists.txt) become reachable for TARGET, by their
# path from the source root, and with PUBLIC or INTERFACE for the targets that link it.
function(horavell_headers target scope)
    cmake_parse_arguments(ARG "" "FOLDER" "" ${ARGN})
    if(NOT ARG_FOLDER)
        set(ARG_FOLDER "${CMAKE_CURRENT_SOURCE_DIR}")
    endif()
    file(RELATIVE_PATH folder "${PROJECT_SOURCE_DIR}" "${ARG_FOLDER}")
    set(root "${CMAKE_BINARY_DIR}/headers/${target}")
    file(GLOB headers CONFIGURE_DEPENDS "${ARG_FOLDER}/*.h")
    # Links of headers since removed must not stay reachable.
    file(REMOVE_RECURSE "${root}/${folder}")
    file(MAKE_DIRECTORY "${root}/${folder}")
    foreach(header IN LISTS headers)
        get_filename_component(name "${header}" NAME)
        file(CREATE_LINK "${header}" "${root}/${folder}/${name}" SYMBOLIC)
    endforeach()
    target_include_directories(${target} ${scope} "${root}")
endfunction()
