# The resource script: quellorin_resource(TYPE ID FILE [DEPENDS target...]) per resource.
# Types and ids are the program's: MEDIADATA 452 and 453, SOUND 468 and 486, WAVE 482-484,
# BITMAP 432, 434 and 437, ICON 224. Generated files name the target that produces them.
