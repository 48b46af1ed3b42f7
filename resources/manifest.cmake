# The resource script: every resources/manifest.d/*.cmake calls
#   quellorin_resource(TYPE ID FILE [DEPENDS target...])
# once per resource. Types and ids are the program's: MEDIADATA 452 and 453, SOUND 468 and 486,
# WAVE 482-484, BITMAP 432, 434 and 437, ICON 224. Generated files name the target that makes them.
file(GLOB manifest_parts CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/manifest.d/*.cmake)
foreach(part IN LISTS manifest_parts)
  include(${part})
endforeach()
