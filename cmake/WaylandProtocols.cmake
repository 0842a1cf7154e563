# Client code for Wayland protocols, generated at build time into
# <binary dir>/protocols; the generated files' paths are appended to out_var.
function(vantora_wayland_protocols out_var)
  find_program(WAYLAND_SCANNER wayland-scanner REQUIRED)
  set(generated ${CMAKE_CURRENT_BINARY_DIR}/protocols)
  file(MAKE_DIRECTORY ${generated})
  set(files ${${out_var}})
  foreach(xml IN LISTS ARGN)
    get_filename_component(name ${xml} NAME_WE)
    add_custom_command(
      OUTPUT ${generated}/${name}-client-protocol.h ${generated}/${name}-protocol.c
      COMMAND ${WAYLAND_SCANNER} client-header ${xml} ${generated}/${name}-client-protocol.h
      COMMAND ${WAYLAND_SCANNER} private-code ${xml} ${generated}/${name}-protocol.c
      DEPENDS ${xml}
      VERBATIM)
    list(APPEND files ${generated}/${name}-client-protocol.h ${generated}/${name}-protocol.c)
  endforeach()
  set(${out_var} ${files} PARENT_SCOPE)
endfunction()
