#pragma once
// The clock and frame-rate overlay: one screen-space quad per character, drawn in two passes
// (a darkening pass 7 % larger, then the glyph added in the overlay colour).

#include <cstdint>

#include "gfx/texture_store.h"
#include "platform/d3d8/d3d8.h"

class BufferPool;
class CEventLog;

// Glyph textures by index: 0-9 the digits, then colon, dot, A, M, P.
constexpr int kGlyphCount = 15;
constexpr int kGlyphColon = 10;
constexpr int kGlyphDot = 11;
constexpr int kGlyphA = 12;
constexpr int kGlyphM = 13;
constexpr int kGlyphP = 14;

constexpr const char* kGlyphDirectory = "Digits\\";
// The file of glyph i in pack 452, under kGlyphDirectory.
const char* GlyphFileName(int glyph);

struct OverlayLayout {
  float glyphHeight = 0.0f;  // fraction of the viewport height
  float glyphWidth = 0.0f;   // fraction of the viewport width
  float advance = 0.0f;      // step between characters, in glyph widths
  float clockX = 0.0f, clockY = 0.0f;
  float fpsX = 0.0f, fpsY = 0.0f;
};

struct OverlayState {
  TextureRecord glyphs[kGlyphCount];
  std::int32_t overlayQuad = -1;              // BufferPool handle of the 4-vertex screen quad
  std::uint8_t overlayColour[3] = {0, 0, 0};  // R, G, B of the glyph pass
  OverlayLayout layout;
};

// Colour white and the layout the saver ships with.
void SetOverlayDefaults(OverlayState& overlay);

// One character of the overlay: its glyph and the top-left corner in viewport fractions.
struct GlyphPlacement {
  int glyph = 0;
  float x = 0.0f;
  float y = 0.0f;
};
constexpr int kMaxClockGlyphs = 10;    // HH:MM:SS plus AM/PM
constexpr int kMaxCounterGlyphs = 12;  // "%i" of any int

// Lays out the clock for the local time `hhmmss` (eight characters "HH:MM:SS"); returns the
// number of placements written.
int LayOutClock(const OverlayLayout& layout, const char* hhmmss, bool twentyFourHour,
                GlyphPlacement out[kMaxClockGlyphs]);
// Lays out the frame-rate counter; returns the number of placements written.
int LayOutCounter(const OverlayLayout& layout, int framesPerSecond,
                  GlyphPlacement out[kMaxCounterGlyphs]);

// What one frame's overlay shows: the settings' switches and the counter's value.
struct OverlayInput {
  bool showTime = false;
  bool twentyFourHour = false;
  bool showFps = false;
  int framesPerSecond = 0;
};

// Loads the 15 glyph textures from pack 452 into `textures`, their records into overlay.glyphs.
void LoadDigitTextures(OverlayState& overlay, TextureStore& textures, CEventLog& log,
                       IDirect3DDevice8* device);
// Draws the clock and the counter as the input asks, with the quad in `buffers` and the glyphs
// in `textures`; called inside BeginScene/EndScene.
void DrawOverlay(OverlayState& overlay, const OverlayInput& input, BufferPool& buffers,
                 const TextureStore& textures, IDirect3DDevice8* device);
