# The program is built in layers, each a static library that may include and
# link only the layers below it:
#
#   base  <-  platform  <-  platform/x11
#                 ^
#             display  <-  presentation  <-  app  (-> usage, platform/x11)
#                 usage  <-----------------'
#
# Every header is reached as "<folder>/<File>.h". A layer's headers are linked
# one by one into a folder of that layer's own in the build tree, and only
# that folder goes on the include path of the layer and of those built on it;
# the source tree itself never does. So a header of a layer above, or of a
# platform below, is simply not found: the include fails to build.
function(vantora_layer target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "FOLDER" "SOURCES;HEADERS;DEPENDS;PRIVATE_DEPENDS")
  set(stage ${CMAKE_BINARY_DIR}/layers/${target})
  file(REMOVE_RECURSE ${stage})
  file(MAKE_DIRECTORY ${stage}/${arg_FOLDER})
  foreach(header IN LISTS arg_HEADERS)
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${header} ${stage}/${arg_FOLDER}/${header} SYMBOLIC)
  endforeach()
  add_library(${target} STATIC ${arg_SOURCES} ${arg_HEADERS})
  target_include_directories(${target} PUBLIC ${stage})
  target_link_libraries(${target} PUBLIC vantora_options ${arg_DEPENDS} PRIVATE ${arg_PRIVATE_DEPENDS})
  set_property(TARGET ${target} PROPERTY VANTORA_LAYER_STAGE ${stage})
endfunction()
