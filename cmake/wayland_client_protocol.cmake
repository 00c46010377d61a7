# SPDX-License-Identifier: MIT
# wayland_client_protocol(TARGET XML): the client header and code that wayland-scanner writes from
# the protocol description XML, built into TARGET, the header on its include path.
find_program(WAYLAND_SCANNER wayland-scanner REQUIRED)
# The code wayland-scanner writes is C.
enable_language(C)

function(wayland_client_protocol target xml)
    get_filename_component(name ${xml} NAME_WE)
    set(header ${CMAKE_CURRENT_BINARY_DIR}/${name}-client-protocol.h)
    set(code ${CMAKE_CURRENT_BINARY_DIR}/${name}-protocol.c)
    add_custom_command(OUTPUT ${header}
                       COMMAND ${WAYLAND_SCANNER} client-header ${xml} ${header}
                       DEPENDS ${xml})
    add_custom_command(OUTPUT ${code}
                       COMMAND ${WAYLAND_SCANNER} private-code ${xml} ${code}
                       DEPENDS ${xml})
    target_sources(${target} PRIVATE ${header} ${code})
    target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR})
endfunction()
