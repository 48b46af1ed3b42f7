# quellorin_layer(NAME FOLDERS folder... [USES library...])
#
# One layer of the program as a static library of the .cpp files directly in each folder (paths
# under src/). Its headers are staged as links in build/layers/NAME/<folder>/, and that staging
# folder is the only include path the library gives its users. A file therefore finds the headers
# of its own layer and of the layers it USES (and theirs, downwards), and nothing else: an
# include that runs up a layer, or sideways into a layer not used, is not found and the build
# fails. USES also names the outside libraries (SDL, OpenGL ...) the layer's files call.
function(quellorin_layer name)
  cmake_parse_arguments(LAYER "" "" "FOLDERS;USES" ${ARGN})
  quellorin_stage_headers(${name} stage sources ${LAYER_FOLDERS})
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${stage})
    target_link_libraries(${name} PUBLIC ${LAYER_USES})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${stage})
    target_link_libraries(${name} INTERFACE ${LAYER_USES})
  endif()
  set_property(GLOBAL APPEND PROPERTY QUELLORIN_LAYERS ${name})
endfunction()

# quellorin_stage_headers(NAME STAGE_VAR SOURCES_VAR folder...): links the headers of the folders
# into build/layers/NAME/<folder>/ (the folder's name as its include prefix) and returns that
# staging folder, and the folders' .cpp files.
function(quellorin_stage_headers name stage_var sources_var)
  set(stage ${CMAKE_BINARY_DIR}/layers/${name})
  file(REMOVE_RECURSE ${stage})
  set(sources)
  foreach(folder IN LISTS ARGN)
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${folder}/*.cpp)
    list(APPEND sources ${found})
    file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${folder}/*.h)
    file(MAKE_DIRECTORY ${stage}/${folder})
    foreach(header IN LISTS headers)
      get_filename_component(header_name ${header} NAME)
      file(CREATE_LINK ${header} ${stage}/${folder}/${header_name} SYMBOLIC)
    endforeach()
  endforeach()
  set(${stage_var} ${stage} PARENT_SCOPE)
  set(${sources_var} ${sources} PARENT_SCOPE)
endfunction()

# The libraries quellorin_layer made, for settings that apply to all of them (the fuzz build's
# instrumentation).
function(quellorin_layers out)
  get_property(layers GLOBAL PROPERTY QUELLORIN_LAYERS)
  set(${out} ${layers} PARENT_SCOPE)
endfunction()
