# The generated valley and pictures (tools/worldgen): both media packs, the preview, dialog and
# About bitmaps, and the program's icon.
quellorin_resource(MEDIADATA 452 ${CMAKE_BINARY_DIR}/resources/pack452.rar DEPENDS world_packs)
quellorin_resource(MEDIADATA 453 ${CMAKE_BINARY_DIR}/resources/pack453.rar DEPENDS world_packs)
quellorin_resource(BITMAP 432 ${CMAKE_BINARY_DIR}/resources/world_bitmaps/bitmap_432.bmp DEPENDS world_packs)
quellorin_resource(BITMAP 434 ${CMAKE_BINARY_DIR}/resources/world_bitmaps/bitmap_434.bmp DEPENDS world_packs)
quellorin_resource(BITMAP 437 ${CMAKE_BINARY_DIR}/resources/world_bitmaps/bitmap_437.bmp DEPENDS world_packs)
quellorin_resource(ICON 224 ${CMAKE_BINARY_DIR}/resources/world_bitmaps/icon_224.ico DEPENDS world_packs)
