# Music and effects, synthesised at build time by tools/soundgen.
set(sound_dir ${CMAKE_BINARY_DIR}/resources/sound)
quellorin_resource(SOUND 468 ${sound_dir}/music468.ogg DEPENDS sound_resources)
quellorin_resource(SOUND 486 ${sound_dir}/music486.ogg DEPENDS sound_resources)
quellorin_resource(WAVE 482 ${sound_dir}/wave482.wav DEPENDS sound_resources)
quellorin_resource(WAVE 483 ${sound_dir}/wave483.wav DEPENDS sound_resources)
quellorin_resource(WAVE 484 ${sound_dir}/wave484.wav DEPENDS sound_resources)
