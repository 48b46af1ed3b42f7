#pragma once
// Mip levels of cut-out textures (leaves, grass, billboard plants) that keep their coverage.
// A box filter turns a thin opaque stroke into half-transparent texels, which an alpha test
// then drops: distant plants thin out and shimmer. For a cut-out, each level's alpha is given
// the distribution of the full image's instead, so the fraction of texels that passes an alpha
// test at any reference stays that of the full image while the box filter still decides which
// texels are the covered ones.

#include <cstdint>
#include <vector>

// True for an RGBA8 image whose alpha is mostly fully transparent or fully opaque with some of
// each: a cut-out. Soft pictures (smoke, glows) and opaque ones are not.
bool IsAlphaCutOut(const std::vector<std::uint8_t>& rgba);

// Gives `level` (RGBA8, width x height) the alpha distribution of `full`: its texels are ranked
// by their own alpha, then by the alpha around them, then in a fixed scattered order, and the
// texel of rank i takes the full image's mean alpha over the same share of its texels ranked
// by alpha. So the share passing any alpha reference matches the full image's to a texel, and
// the mean alpha stays. Colour is untouched.
void MatchAlphaDistribution(const std::vector<std::uint8_t>& full, std::vector<std::uint8_t>& level,
                            std::uint32_t width, std::uint32_t height);

// Sorts ranking keys laid out in position order whose low 24 bits are that position (so no two
// are equal) into ascending order, as std::sort would, in time linear in their count.
void SortPositionKeys(std::vector<std::uint64_t>& keys);
