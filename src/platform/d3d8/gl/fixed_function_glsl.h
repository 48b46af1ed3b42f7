#pragma once
// GLSL generated for the fixed-function pipeline: a vertex shader per combination of vertex
// format, lighting and texture-coordinate states, a fragment shader per combination of texture
// stage, alpha-test and fog states. Both shader kinds meet at the same interface (vD0, vD1,
// vT0, vT1, vFogDepth), so a translated vs.1.1 program pairs with any fragment shader.

#include <cstdint>
#include <string>

#include "platform/d3d8/d3d8_types.h"

// What changes a fixed-function vertex shader's code, and nothing else: two vertex formats
// that differ only in attributes the shader does not read share one program. The diffuse
// colour is always read; a format without one leaves its attribute array disabled and the
// shader sees the constant white the device keeps in that attribute.
constexpr std::uint8_t kNoTexCoord = 0xFF;  // a stage's coordinates are the constant (0, 0, 0, 1)

struct FixedVertexKey {
  std::uint8_t pretransformed = 0;  // XYZRHW positions
  std::uint8_t specular = 0;        // the format carries a specular colour
  std::uint8_t lighting = 0;        // lighting on (only for untransformed vertices with normals)
  std::uint8_t lightOn = 0;         // a light enabled (lit as directional)
  std::uint8_t normalize = 0;
  std::uint8_t diffuseFromVertex = 0;  // material sources: only when the format has a diffuse
  std::uint8_t ambientFromVertex = 0;
  std::uint8_t emissiveFromVertex = 0;
  // Per stage: the coordinate set its texture reads (an absent set reads the attribute's
  // constant (0, 0, 0, 1)), or kNoTexCoord where the exact absent value matters. A disabled
  // stage reads none.
  std::uint8_t texSource[2] = {kNoTexCoord, kNoTexCoord};
  std::uint8_t texTransformCount = 0;  // 0: stage 0 coordinates untransformed; else 2..4
  std::uint8_t unused = 0;             // keys are compared as bytes: no padding may hold garbage
  bool operator==(const FixedVertexKey&) const = default;
};

// A stage without a texture samples the device's 1x1 white texture, so whether a texture is
// bound is no part of the key.
struct FragmentKey {
  std::uint8_t colorOp[2] = {}, colorArg1[2] = {}, colorArg2[2] = {};
  std::uint8_t alphaOp[2] = {}, alphaArg1[2] = {}, alphaArg2[2] = {};
  std::uint8_t coordSet[2] = {0, 1};  // which of vT0/vT1 a stage samples with
  std::uint8_t alphaFunc = 0;         // 0: alpha test off; else D3DCMPFUNC
  std::uint8_t fog = 0;
  // The draw's states make a fragment of alpha 0 change nothing (see NoOpAtZeroAlpha): such
  // fragments are discarded before blending, which then reads and writes nothing for them.
  std::uint8_t discardZeroAlpha = 0;
  bool operator==(const FragmentKey&) const = default;
};

// True when a fragment whose final alpha is 0 leaves every target exactly as it was: blending
// on with a source factor that is the source alpha (so the colour added is 0 x colour = 0) and
// a destination factor of one or one minus the source alpha (so the target is kept times 1),
// combined by adding (the only equation the device blends with); no depth written (no depth
// buffer, depth test off, or depth writes off); no stencil in use. Alpha test, fog and the
// colour write mask do not matter: the test only removes more fragments, fog leaves alpha
// alone, and a mask only keeps more of the target. Alpha at or below 0 is clamped to 0 by the
// fixed-point targets before it blends.
bool NoOpAtZeroAlpha(bool blend, DWORD sourceBlend, DWORD destBlend, bool depthWrite, bool stencil);

std::string FixedVertexGlsl(const FixedVertexKey& key);
std::string FragmentGlsl(const FragmentKey& key);

// The present pass: a full-window triangle sampling the frame (stored top row first) through
// the gamma lookup.
const char* PresentVertexGlsl();
const char* PresentFragmentGlsl();

// Attribute locations of the fixed-function vertex shader.
constexpr unsigned kAttribPosition = 0;
constexpr unsigned kAttribNormal = 1;
constexpr unsigned kAttribDiffuse = 2;
constexpr unsigned kAttribSpecular = 3;
constexpr unsigned kAttribTex0 = 4;  // tex1 = 5 ...
