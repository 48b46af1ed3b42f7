#pragma once
// .bmp file images for tests that hand the program a picture.

#include <vector>

// A 24-bit bottom-up .bmp file image of width x height, every pixel the same colour.
std::vector<unsigned char> SolidBmp(int width, int height, unsigned char r, unsigned char g,
                                    unsigned char b);
