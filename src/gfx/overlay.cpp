/*
 * Turns the local time and a frame rate into textured characters on the screen. The layout
 * functions are pure: they map text to glyph indices and positions, and DrawOverlay passes each
 * placement to DrawCharacter. SetOverlayDefaults and LoadDigitTextures prepare the state
 * beforehand, while the quad handle must come from elsewhere. All characters share that one quad,
 * which is rewritten before every draw.
 */
#include "gfx/overlay.h"

#include <cstdio>
#include <cstdlib>

#include "gfx/buffer_pool.h"
#include "log/event_log.h"
#include "media/media_pack.h"
#include "platform/os/win_api.h"

namespace {

// The order must match the glyph constants: a digit's value is its index, followed by colon, dot,
// A, M and P.
constexpr const char* kGlyphFiles[kGlyphCount] = {
    "digit_0.JPG",    "digit_1.JPG",   "digit_2.JPG", "digit_3.JPG", "digit_4.JPG",
    "digit_5.JPG",    "digit_6.JPG",   "digit_7.JPG", "digit_8.JPG", "digit_9.JPG",
    "digit_ddot.JPG", "digit_dot.JPG", "digit_A.JPG", "digit_M.JPG", "digit_P.JPG"};

constexpr float kShadowScale = 1.07f;

// A clock character: a digit gives its value, anything else the colon.
int ClockGlyph(char c) { return (c >= '0' && c <= '9') ? c - '0' : kGlyphColon; }

void DrawCharacter(const OverlayState& overlay, BufferPool& buffers, const TextureStore& textures,
                   IDirect3DDevice8* device, const GlyphPlacement& placement) {
  const OverlayLayout& layout = overlay.layout;
  textures.BindTexture(0, overlay.glyphs[placement.glyph]);
  // Multiplies the screen by one minus the source colour: bright glyph pixels darken what lies
  // behind them and black ones leave it unchanged.
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCCOLOR);
  // Both passes start at the same top-left corner, so the larger dark copy sticks out to the right
  // and below.
  buffers.WriteScreenQuad(overlay.overlayQuad, placement.x, placement.y,
                          layout.glyphWidth * kShadowScale, layout.glyphHeight * kShadowScale,
                          0xFFFFFFFFu, 0.0f, 0.0f, 1.0f, 1.0f);
  device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
  // Adds the glyph to the darkened screen, so its black background contributes nothing.
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  // Packed as alpha, red, green, blue; {255, 128, 0} gives 0xFFFF8000. Alpha is full because the
  // source factor scales the added light by it.
  const DWORD colour = 0xFF000000u | (DWORD{overlay.overlayColour[0]} << 16) |
                       (DWORD{overlay.overlayColour[1]} << 8) | DWORD{overlay.overlayColour[2]};
  buffers.WriteScreenQuad(overlay.overlayQuad, placement.x, placement.y, layout.glyphWidth,
                          layout.glyphHeight, colour, 0.0f, 0.0f, 1.0f, 1.0f);
  device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
}

}  // namespace

const char* GlyphFileName(int glyph) {
  if (glyph < 0 || glyph >= kGlyphCount) return "";
  return kGlyphFiles[glyph];
}

void SetOverlayDefaults(OverlayState& overlay) {
  overlay.overlayColour[0] = overlay.overlayColour[1] = overlay.overlayColour[2] = 255;
  overlay.layout.glyphHeight = 0.06375f;
  overlay.layout.glyphWidth = 0.047f;
  // Less than one, so neighbouring quads overlap: the step is 0.047 * 0.79 = 0.03713 of the
  // viewport width.
  overlay.layout.advance = 0.79f;
  overlay.layout.clockX = 0.69f;
  overlay.layout.clockY = 0.92f;
  overlay.layout.fpsX = 0.01f;
  overlay.layout.fpsY = 0.01f;
}

// Writes 8 placements in 24-hour form, and 9 or 10 in 12-hour form. "15:04:05" becomes 3:04:05PM
// with 9 glyphs, "00:30:00" becomes 12:30:00AM with 10.
int LayOutClock(const OverlayLayout& layout, const char* hhmmss, bool twentyFourHour,
                GlyphPlacement out[kMaxClockGlyphs]) {
  const float step = layout.glyphWidth * layout.advance;
  // Exactly eight characters are read and no terminator is kept; the copy lets the hour be
  // rewritten below.
  char text[8];
  for (int p = 0; p < 8; ++p) text[p] = hhmmss[p];
  int count = 0;
  if (twentyFourHour) {
    for (int p = 0; p < 8; ++p) {
      out[count++] = {ClockGlyph(text[p]), layout.clockX + p * step, layout.clockY};
    }
    return count;
  }

  // Two steps to the left make room for the suffix: the last glyph lands at x0 + 9 steps = clockX
  // + 7 steps, where the 24-hour clock also ends.
  const float x0 = layout.clockX - 2 * step;
  // ClockGlyph gives 10 for a non-digit; the remainder turns that into 0.
  const int hour = ClockGlyph(text[0]) % 10 * 10 + ClockGlyph(text[1]) % 10;
  const bool am = hour <= 11;
  int shown = hour;
  if (hour == 0) {
    shown = 12;
  } else if (hour >= 13) {
    shown = hour - 12;
  }
  text[0] = static_cast<char>('0' + shown / 10 % 10);
  text[1] = static_cast<char>('0' + shown % 10);
  for (int p = 0; p < 8; ++p) {
    // The leading zero is skipped but its place stays empty, so the other characters do not shift.
    if (p == 0 && text[0] == '0') continue;
    out[count++] = {ClockGlyph(text[p]), x0 + p * step, layout.clockY};
  }
  out[count++] = {am ? kGlyphA : kGlyphP, x0 + 8 * step, layout.clockY};
  out[count++] = {kGlyphM, x0 + 9 * step, layout.clockY};
  return count;
}

int LayOutCounter(const OverlayLayout& layout, int framesPerSecond,
                  GlyphPlacement out[kMaxCounterGlyphs]) {
  // The longest int, -2147483648, has 11 characters and fits with its terminator.
  char text[kMaxCounterGlyphs + 1];
  const int length = std::snprintf(text, sizeof text, "%i", framesPerSecond);
  const float step = layout.glyphWidth * layout.advance;
  int count = 0;
  for (int p = 0; p < length && p < kMaxCounterGlyphs; ++p) {
    int glyph = text[p] - '0';
    // A minus sign lies below '0' and is drawn as the dot, so -5 gives a dot and a 5.
    if (glyph < 0) glyph = kGlyphDot;
    if (glyph > 9) glyph = kGlyphDot;  // "%i" writes only digits and '-'
    out[count++] = {glyph, layout.fpsX + p * step, layout.fpsY};
  }
  return count;
}

void LoadDigitTextures(OverlayState& overlay, TextureStore& textures, CEventLog& log,
                       IDirect3DDevice8* /*device*/) {
  MediaPack pack{};
  LoadMediaPack(&pack, kMediaPackInterface);
  for (int i = 0; i < kGlyphCount; ++i) {
    char path[64];
    std::snprintf(path, sizeof path, "%s%s", kGlyphDirectory, kGlyphFiles[i]);
    std::uint8_t* buffer = nullptr;
    std::uint32_t length = 0;
    // A glyph that cannot be extracted keeps its earlier record, and loading goes on with the
    // next.
    if (PackExtract(&buffer, &length, path, &pack, kMediaPackPassword) == 1 && buffer != nullptr) {
      overlay.glyphs[i] =
          textures.LoadTextureFromMemory(buffer, length, kGlyphFiles[i], kGlyphDirectory);
      std::free(buffer);
    }
  }
  log.Line("Load Digit textures complete");
}

void DrawOverlay(OverlayState& overlay, const OverlayInput& input, BufferPool& buffers,
                 const TextureStore& textures, IDirect3DDevice8* device) {
  if (device == nullptr) return;
  device->BeginScreenOverlay();
  device->SetRenderState(D3DRS_ZENABLE, FALSE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetTexture(0, nullptr);
  device->SetRenderState(D3DRS_ALPHAREF, 0);
  buffers.BindVB(0, overlay.overlayQuad);
  // Without its quad (the loading screen never ran) a character would be drawn from whatever
  // stream is still bound; the clock and counter are left out instead.
  const bool haveQuad = overlay.overlayQuad >= 0 &&
                        overlay.overlayQuad < buffers.vertexBufferCount &&
                        buffers.vertexBuffers[overlay.overlayQuad].buffer != nullptr;

  SYSTEMTIME now{};
  GetLocalTime(&now);
  char hhmmss[12];
  // The remainders hold each field to two digits, so the text is always the eight characters
  // LayOutClock reads.
  std::snprintf(hhmmss, sizeof hhmmss, "%02u:%02u:%02u", now.wHour % 100u, now.wMinute % 100u,
                now.wSecond % 100u);

  if (haveQuad && input.showTime) {
    GlyphPlacement placements[kMaxClockGlyphs];
    const int count = LayOutClock(overlay.layout, hhmmss, input.twentyFourHour, placements);
    for (int i = 0; i < count; ++i)
      DrawCharacter(overlay, buffers, textures, device, placements[i]);
  }
  if (haveQuad && input.showFps) {
    GlyphPlacement placements[kMaxCounterGlyphs];
    const int count = LayOutCounter(overlay.layout, input.framesPerSecond, placements);
    for (int i = 0; i < count; ++i)
      DrawCharacter(overlay, buffers, textures, device, placements[i]);
  }

  // These are fixed values, not the ones found on entry; the blend factors and alpha reference
  // stay as the overlay left them.
  device->SetRenderState(D3DRS_ZENABLE, TRUE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
}
