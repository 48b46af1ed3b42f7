#pragma once
// Pictures of the program itself: the clock's glyphs, the loading picture, the preview, dialog
// and About bitmaps and the icon.

#include <string>
#include <vector>

#include "image.h"
#include "landscape_render.h"

// The fifteen glyph files of pack 452 ("digit_0.JPG" .. "digit_P.JPG") in glyph order.
std::vector<std::string> GlyphFileNames();
// White strokes on black, 64 x 64.
Image PaintGlyph(int index);

Image PaintLoadingPicture(const LandscapeAssets& assets);  // 1024 x 768
Image PaintPreviewBitmap(const LandscapeAssets& assets);   // 155 x 115
Image PaintDialogBitmap(const LandscapeAssets& assets);    // 190 x 144
Image PaintAboutBitmap(const LandscapeAssets& assets);     // 240 x 180
std::vector<Image> PaintIcons();                           // 48, 32 and 16 pixels
Image PaintIcon(int size);                                 // one of them, at any size
// The desktop's icon sizes (hicolor theme), written as icon_NN.png beside the icon file.
constexpr int kDesktopIconSizes[] = {16, 24, 32, 48, 64, 128, 256};
