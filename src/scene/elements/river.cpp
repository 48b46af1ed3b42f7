// The river: water strips laid along chains of cubic Bezier segments. Each strip is sampled 55
// times per segment into a triangle strip once, in the first two updates after loading; the
// river shader then lifts the water with two travelling waves and slides the texture along it.
#include "scene/elements/river.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "gfx/buffer_pool.h"
#include "math/bezier.h"
#include "math/scalar_math.h"
#include "math/vertex_types.h"
#include "scene/elements/byte_reader.h"
#include "scene/elements/scene_pack_file.h"
#include "scene/elements/spray_system.h"
#include "scene/scene_context.h"

namespace {

// Stream 0: v0 FLOAT3 position, v3 FLOAT3 normal, v5 D3DCOLOR, v7 FLOAT2 texture coordinates.
constexpr DWORD kRiverDeclaration[6] = {0x20000000, 0x40020000, 0x40020003,
                                        0x40040005, 0x40010007, 0xFFFFFFFF};

// The arctangent alone covers only -90 to 90 degrees, so the sign of d.x picks the half circle. A
// step of (-1, 0, 1) gives -45 and becomes 135; (1, 0, -1) gives -45 and becomes 315.
float HeadingDegrees(const Vec3& d) {
  // The arctangent of the ratio, turned into a full-circle heading; a step with no change in x
  // comes out at +-90 degrees from the infinite ratio.
  float heading = AtanF(d.z / d.x) / kDegreesToRadians;
  if (d.x < 0.0f) {
    heading += 180.0f;
  } else if (d.x > 0.0f && d.z < 0.0f) {
    heading += 360.0f;
  }
  return heading;
}

// Shifts the point in the x-z plane only, keeping its height, so both banks of a slice stay level
// with the curve. A width of 2 at heading 90 moves it 2 units along z.
Vec3 Offset(const Vec3& centre, float width, float headingDegrees) {
  const float a = headingDegrees * kDegreesToRadians;
  return {centre.x + width * CosF(a), centre.y, centre.z + width * SinF(a)};
}

}  // namespace

// slicesPerSegment stays 0 until CreateRiverShader sets it, and BuildStripMesh makes no slices
// from fewer than 2.
River::River() : rebuildCountdown(0), slicesPerSegment(0), stripCount(0), strips(), shader(0) {
  for (RiverStrip& strip : strips) strip.vertexBuffer = -1;
}
River::~River() = default;

// Must run before LoadRiver, because it resets stripCount and would drop strips already read.
void River::CreateRiverShader(IDirect3DDevice8* device) {
  rebuildCountdown = 2;
  slicesPerSegment = 55;
  stripCount = 0;
  CreatePackVertexShader(device, "shaders\\River.vsh", kRiverDeclaration, &shader);
}

void River::LoadRiver(IDirect3DDevice8*, TextureStore& textures, const char*, const uint8_t* buffer,
                      uint32_t length) {
  // Only strips read whole are kept: at most 25 strips, at most 150 control points per strip
  // (further points of a strip are skipped), and nothing after a record that ends early.
  ByteReader reader(buffer, length);
  int32_t announced = 0;
  stripCount = 0;
  if (reader.I32(announced)) {
    for (int32_t i = 0; i < announced && stripCount < kMaxRiverStrips; ++i) {
      RiverStrip& strip = strips[stripCount];
      uint16_t points = 0;
      char textureName[128] = {};
      float textureLength = 0.0f;
      int32_t closed = 0;
      if (!reader.U16(points) || !reader.Skip(2) ||
          !reader.String(textureName, sizeof textureName) || !reader.F32(textureLength) ||
          !reader.I32(closed))
        break;
      // The count stored is the clamped one, while the size check and the read loop below use the
      // count from the file.
      const uint16_t kept = points < kMaxRiverControlPoints ? points : kMaxRiverControlPoints;
      // A control point takes 16 bytes, four floats. Testing the whole block first means the reads
      // in the loop cannot run short: 40 points with 639 bytes left give 39 and end the load
      // before the strip is counted.
      if (reader.remaining() / 16 < points) break;
      for (uint16_t p = 0; p < points; ++p) {
        RiverControlPoint point{};
        reader.F32(point.x);
        reader.F32(point.y);
        reader.F32(point.z);
        reader.F32(point.halfWidth);
        // Points past the limit are still read, so the reader ends up at the start of the next
        // strip's record.
        if (p < kept) strip.controlPoints[p] = point;
      }

      char path[160];
      std::snprintf(path, sizeof path, "Texture\\%s", textureName);
      ScenePackFile file(path);
      // Clears the record first, so a texture file that is not found leaves an empty record and
      // not the one from an earlier load.
      strip.texture = TextureRecord{};
      if (file.found())
        strip.texture =
            textures.LoadTextureFromMemory(file.data(), file.length(), textureName, "Texture\\");
      strip.vertexBuffer = -1;
      strip.closed = closed == 1;
      strip.controlPointCount = kept;
      strip.textureLength = textureLength;
      // Neighbouring segments share an end point, so each one after the first costs three points:
      // 4 points make 1 segment, 7 make 2, and 9 still make 2 with the last two points unused.
      strip.segmentCount = (kept - 1) / 3;
      strip.sliceCount = 0;
      ++stripCount;
    }
  }
  rebuildCountdown = 2;
}

// Every strip is built again on each call until the countdown reaches zero. Only zero stops the
// work and only positive values count down, so a negative countdown would rebuild on every update.
void River::UpdateRiver(BufferPool& buffers, int) {
  if (rebuildCountdown == 0) return;
  for (int32_t i = 0; i < stripCount; ++i) BuildStripMesh(buffers, strips[i]);
  if (rebuildCountdown > 0) --rebuildCountdown;
}

void River::BuildStripMesh(BufferPool& buffers, RiverStrip& strip) {
  if (strip.controlPointCount <= 1) return;
  const int n = slicesPerSegment;
  strip.segmentCount = (strip.controlPointCount - 1) / 3;
  if (strip.segmentCount <= 0 || n < 2) {
    strip.sliceCount = 0;
    return;
  }
  // The strip fills (n - 1) * segments + 1 pairs of vertices. With 55 slices and one segment that
  // is 55 pairs, 110 vertices, against the 330 asked for here.
  buffers.CreateVB(strip.vertexBuffer, kSceneVertexFormat, n * 6 * strip.segmentCount);
  SceneVertex* out = static_cast<SceneVertex*>(buffers.LockVB(strip.vertexBuffer));
  // Reset before the lock is tested, so a strip whose buffer cannot be locked has no slices and
  // DrawRiver passes over it.
  strip.sliceCount = 0;
  if (!out) return;

  // Writes one slice across the water, a at v = 1 and b at v = 0. Keeping that order in every pair
  // is what lets consecutive pairs join as a triangle strip.
  auto writePair = [&](const Vec3& a, const Vec3& b, DWORD colour, float u) {
    out[2 * strip.sliceCount] = SceneVertex(a, {0, 0, 0}, u, 1.0f, colour);
    out[2 * strip.sliceCount + 1] = SceneVertex(b, {0, 0, 0}, u, 0.0f, colour);
    ++strip.sliceCount;
  };

  // Runs on across all segments, so the texture does not restart where two segments meet.
  float distance = 0.0f;
  float heading = 0.0f;
  Vec3 firstA, firstB;
  const int last = strip.segmentCount - 1;
  for (int s = 0; s <= last; ++s) {
    Vec3 controls[4];
    for (int i = 0; i < 4; ++i) {
      const RiverControlPoint& p = strip.controlPoints[3 * s + i];
      controls[i] = {p.x, p.y, p.z};
    }
    const float w0 = strip.controlPoints[3 * s].halfWidth;
    const float w3 = strip.controlPoints[3 * s + 3].halfWidth;
    Vec3 prev;
    CubicBezierPoint(prev, 1.0f, controls);
    // Each pass writes the pair at prev, not at cur, so a segment's end point is left to the next
    // segment, which starts there. Only the last segment needs the extra pair written after this
    // loop.
    for (int k = 1; k <= n - 1; ++k) {
      const float t = static_cast<float>(k) / static_cast<float>(n - 1);
      Vec3 cur;
      CubicBezierPoint(cur, 1.0f - t, controls);
      // Points from the new sample back to the previous one. Reversing it would swap the two
      // banks, and with them the v coordinates and the winding.
      Vec3 d = Vec3Subtract(prev, cur);
      const float len = Vec3Length(d);
      // Two samples at the same place have no direction: the strip keeps its last heading.
      if (len > 0.0f) heading = HeadingDegrees(Vec3Scale(1.0f / len, d));
      const float w = (w3 - w0) * t + w0;
      DWORD colour = 0xFFFFFFFF;
      // The last segment of an open strip fades out: alpha is 255 at k = 1 and 4 at k = 54 with 55
      // slices, and the closing pair then ends at 0.
      if (!strip.closed && s == last) {
        const float fade = 1.0f - static_cast<float>(k - 1) / static_cast<float>(n - 1);
        colour = (static_cast<DWORD>(fade * 255.0f) << 24) | 0x00FFFFFF;
      }
      const Vec3 a = Offset(prev, w, heading + 90.0f);
      const Vec3 b = Offset(prev, w, heading - 90.0f);
      // One texture repeat covers textureLength units of sampled length: with a length of 10, a
      // slice at distance 25 gets u = 2.5.
      const float u = distance / strip.textureLength;
      writePair(a, b, colour, u);
      if (s == 0 && k == 1) {
        firstA = a;
        firstB = b;
      }
      distance += len;
      prev = cur;
    }
    if (s == last) {
      const float u = distance / strip.textureLength;
      // A closed strip ends on the very corners it began with, so no gap can open at the join. Its
      // u is the full distance and not 0, which keeps the texture from running backwards over the
      // final slice.
      if (strip.closed) {
        writePair(firstA, firstB, 0xFFFFFFFF, u);
      } else {
        writePair(Offset(prev, w3, heading + 90.0f), Offset(prev, w3, heading - 90.0f), 0x00FFFFFF,
                  u);
      }
    }
  }
  buffers.UnlockVB(strip.vertexBuffer);
}

void River::DrawRiver(IDirect3DDevice8* device, const SceneContext& scene) {
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
  // Only the destination factor is set here; the source factor stays as the device already has it.
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  device->SetRenderState(D3DRS_ALPHAREF, 0);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  // Multiplies texture alpha by diffuse alpha, so that a fade carried in the vertex colours can
  // reach the blend.
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);

  const float series[4] = {1.0f, -0.5f, 0.041f, -0.001388f};
  const float circle[4] = {3.1415927f, 0.15915494f, 6.2831855f, 10.05f};
  const float waves[4] = {5.0f, 1.0f, 2.0f, 0.75f};
  const float heights[4] = {0.25f, 0.25f, 7.0f, 0.75f};
  device->SetVertexShaderConstant(20, series, 1);
  device->SetVertexShaderConstant(21, circle, 1);
  device->SetVertexShaderConstant(22, waves, 1);
  device->SetVertexShaderConstant(23, heights, 1);

  // The water cannot flow without its shader; the strips are then left out.
  if (shader != 0) {
    for (int32_t i = 0; i < stripCount; ++i) {
      const RiverStrip& strip = strips[i];
      // Two slices are the least that make a triangle strip. This also leaves out strips that were
      // never built or whose buffer could not be locked.
      if (strip.segmentCount < 1 || strip.sliceCount < 2) continue;
      scene.textures.BindTexture(0, strip.texture);
      scene.buffers.BindVB(0, strip.vertexBuffer);
      device->SetVertexShader(shader);
      // A triangle strip has two triangles fewer than vertices: 55 slices are 110 vertices and 108
      // triangles.
      device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, static_cast<UINT>(2 * strip.sliceCount - 2));
    }
  }

  device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  device->SetRenderState(D3DRS_LIGHTING, TRUE);
  device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);

  // In Direct3D 8 a vertex format code passed here selects the fixed pipeline again; otherwise
  // later draws would still run through the river shader.
  device->SetVertexShader(kSceneVertexFormat);
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  device->SetRenderState(D3DRS_AMBIENT, 0xFFFFFFFF);
  device->LightEnable(0, FALSE);
  // This ambient value and the enabled light 0 are what later drawing inherits, since they replace
  // the settings just above before anything is drawn.
  device->SetRenderState(D3DRS_AMBIENT, 0xFF191919);
  device->LightEnable(0, TRUE);
  device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  device->SetRenderState(D3DRS_LIGHTING, TRUE);
  device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
}
