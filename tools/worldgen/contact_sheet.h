#pragma once
// Pictures side by side at 256 pixels each, cut-outs shown over a checkerboard, for review.

#include <vector>

#include "image.h"

Image DrawContactSheet(const std::vector<Image>& images);
