// The sun: a fixed direction in the sky. When the camera looks within the visible cone of it, a
// warm glow is drawn where it stands on screen, and at the end of the frame a dimmer glow and
// six flare sprites along the line from the sun through the screen centre.
#include "scene/elements/sun_flare.h"

#include <cmath>
#include <cstring>

#include "gfx/screen_quad.h"
#include "math/scalar_math.h"
#include "math/vertex_types.h"
#include "platform/d3dx8/d3dx8_math.h"
#include "scene/device_matrix.h"
#include "scene/elements/scene_pack_file.h"
#include "scene/scene_context.h"

namespace {

constexpr UINT kQuadBytes = 4 * sizeof(ScreenVertex);  // 112

constexpr FlareElement kFlareElements[6] = {
    {-0.75f, 3, 0.12f, 50, 30, 5}, {-0.25f, 2, 0.17f, 128, 50, 50}, {0.05f, 1, 0.21f, 64, 25, 25},
    {0.5f, 2, 0.17f, 128, 50, 50}, {0.65f, 3, 0.12f, 60, 30, 60},   {0.95f, 1, 0.15f, 50, 20, 35},
};

DWORD Argb(int a, int r, int g, int b) {
  return (static_cast<DWORD>(a & 0xFF) << 24) | (static_cast<DWORD>(r & 0xFF) << 16) |
         (static_cast<DWORD>(g & 0xFF) << 8) | static_cast<DWORD>(b & 0xFF);
}

}  // namespace

SunFlare::SunFlare()
    : azimuth(190.0f),
      elevation(20.0f),
      distance(350.0f),
      quadBuffer(nullptr),
      textures(),
      elements(),
      baseSize(0.3f),
      sizeGrowth(0.75f),
      growthCone(20.0f),
      visibleCone(35.0f),
      glowRed(255),
      glowGreen(255),
      glowBlue(255),
      sunAngle(0.0f) {}

// The quad lives as long as the sun; releasing it after the device is gone is safe.
SunFlare::~SunFlare() {
  if (quadBuffer) quadBuffer->Release();
}

void SunFlare::CreateSunQuad(IDirect3DDevice8* device) {
  if (quadBuffer) return;
  if (FAILED(device->CreateVertexBuffer(kQuadBytes, D3DUSAGE_WRITEONLY, kScreenVertexFormat,
                                        D3DPOOL_MANAGED, &quadBuffer))) {
    quadBuffer = nullptr;
    return;
  }
  BYTE* data = nullptr;
  if (FAILED(quadBuffer->Lock(0, kQuadBytes, &data, 0)) || !data) return;
  const float uv[4][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};
  ScreenVertex* v = reinterpret_cast<ScreenVertex*>(data);
  for (int i = 0; i < 4; ++i)
    v[i] = ScreenVertex({0, 0, 0.99f}, 0.5f, 0xFFFFFFFF, uv[i][0], uv[i][1]);
  quadBuffer->Unlock();
}

void SunFlare::LoadSunTextures(TextureStore& store) {
  static const char* const kNames[3] = {"corona.tga", "coronacircle.tga", "coronaringa.tga"};
  for (int i = 0; i < 3; ++i) {
    char path[64] = "Texture\\";
    std::strncat(path, kNames[i], sizeof path - std::strlen(path) - 1);
    ScenePackFile file(path);
    if (!file.found()) continue;
    textures[i] = store.LoadTextureFromMemory(file.data(), file.length(), kNames[i], "Texture\\");
    // The ring sprite serves two flare elements; it is loaded a second time into its own slot.
    if (i == 2)
      textures[3] = store.LoadTextureFromMemory(file.data(), file.length(), kNames[i], "Texture\\");
  }
  baseSize = 0.35f;
  sizeGrowth = 0.75f;
  growthCone = 22.0f;
  visibleCone = 32.0f;
  glowRed = 230;
  glowGreen = 180;
  glowBlue = 55;
  for (int i = 0; i < 6; ++i) elements[i] = kFlareElements[i];
}

bool SunFlare::LocateSun(IDirect3DDevice8* device, float* screenX, float* screenY,
                         float* glowSize) {
  const float a = azimuth * kDegreesToRadians;
  const float e = elevation * kDegreesToRadians;
  const Vec3 sun(distance * CosF(e) * CosF(a), distance * SinF(e), distance * CosF(e) * SinF(a));

  Mat4 world = DeviceTransform(device, D3DTS_WORLD);
  Mat4 view = DeviceTransform(device, D3DTS_VIEW);
  view.m[3][0] = 0.0f;
  view.m[3][1] = 0.0f;
  view.m[3][2] = 0.0f;
  view.m[3][3] = 1.0f;
  Mat4 worldView;
  Mat4Multiply(worldView, world, view);

  Vec4 v;
  D3DXVec3Transform(&v, &sun, &worldView);
  // The angle is the arctangent of the ratio, not atan2: behind the camera it comes out negative.
  sunAngle = AtanF(SqrtF(v.x * v.x + v.y * v.y) / v.z) / kDegreesToRadians;
  if (!(sunAngle >= 0.0f) || sunAngle > visibleCone) return false;

  Mat4 projection = DeviceTransform(device, D3DTS_PROJECTION);
  Mat4 full;
  Mat4Multiply(full, worldView, projection);
  Vec4 c;
  D3DXVec3Transform(&c, &sun, &full);
  if (c.w == 0.0f) return false;
  *screenX = (c.x / c.w + 1.0f) * 0.5f;
  *screenY = (1.0f - c.y / c.w) * 0.5f;
  float g = baseSize;
  if (sunAngle < growthCone) g = baseSize + sizeGrowth * (growthCone - sunAngle) / growthCone;
  *glowSize = g;
  return true;
}

void SunFlare::DrawQuad(IDirect3DDevice8* device, const D3DVIEWPORT8& viewport, float centreX,
                        float centreY, float height, DWORD colour) {
  const float width = 0.75f * height;
  FillScreenQuad(viewport, quadBuffer, centreX - 0.5f * width, centreY - 0.5f * height, width,
                 height, colour, 0.0f, 0.0f, 1.0f, 1.0f);
  device->SetVertexShader(kScreenVertexFormat);
  device->SetStreamSource(0, quadBuffer, sizeof(ScreenVertex));
  device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
}

void SunFlare::DrawSun(IDirect3DDevice8* device, const SceneContext& scene, float brightness) {
  if (!quadBuffer) return;
  float sx, sy, g;
  if (!LocateSun(device, &sx, &sy, &g)) return;
  D3DVIEWPORT8 viewport{};
  device->GetViewport(&viewport);
  scene.textures.BindTexture(0, textures[0]);
  const DWORD colour =
      Argb(0xFF, static_cast<int>(glowRed * brightness), static_cast<int>(glowGreen * brightness),
           static_cast<int>(glowBlue * brightness));
  DrawQuad(device, viewport, sx, sy, g, colour);
}

void SunFlare::DrawSunFlare(IDirect3DDevice8* device, const SceneContext& scene, float brightness) {
  if (!quadBuffer) return;
  float sx, sy, g;
  if (!LocateSun(device, &sx, &sy, &g)) return;
  D3DVIEWPORT8 viewport{};
  device->GetViewport(&viewport);

  // The dimming factor is the single-precision 0.45 applied in double precision, so 180 x 0.45
  // stays just below 81 and the glow comes out as (103, 80, 24).
  const double dim = static_cast<double>(0.45f) * static_cast<double>(brightness);
  scene.textures.BindTexture(0, textures[0]);
  DrawQuad(device, viewport, sx, sy, g,
           Argb(0xFF, static_cast<int>(glowRed * dim), static_cast<int>(glowGreen * dim),
                static_cast<int>(glowBlue * dim)));

  const float dx = sx - 0.5f;
  const float dy = sy - 0.5f;
  const int alpha = static_cast<int>(255.0f * brightness);
  for (const FlareElement& element : elements) {
    const float cx = 0.5f - dx * element.position;
    const float cy = 0.5f - dy * element.position;
    const float width = 0.75f * element.size;
    FillScreenQuad(viewport, quadBuffer, cx - 0.5f * width, cy - 0.5f * element.size, width,
                   element.size, Argb(alpha, element.red, element.green, element.blue), 0.0f, 0.0f,
                   1.0f, 1.0f);
    if (element.texture >= 0 && element.texture < 4)
      scene.textures.BindTexture(0, textures[element.texture]);
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
  }
}
