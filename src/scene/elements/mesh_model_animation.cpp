// Key-frame skeletal animation of the models (.ESA): per bone a position track and a rotation
// track at fixed steps, interpolated at the model's animation time; skinned positions and
// normals are rewritten into the meshes' vertex buffers in place.
#include <cmath>
#include <cstdlib>

#include "gfx/buffer_pool.h"
#include "math/scalar_math.h"
#include "platform/d3dx8/d3dx8_math.h"
#include "scene/elements/byte_reader.h"
#include "scene/elements/mesh_model.h"

namespace {

// The rotation of a unit quaternion as a row-vector matrix.
Mat4 QuaternionMatrix(float x, float y, float z, float w) {
  const float xx = 2 * x * x, yy = 2 * y * y, zz = 2 * z * z;
  const float xy = 2 * y * x, yz = 2 * z * y, xz = 2 * x * z;
  const float wx = 2 * x * w, wy = 2 * y * w, wz = 2 * z * w;
  Mat4 r = Mat4Identity();
  r.m[0][0] = 1 - (yy + zz), r.m[0][1] = xy + wz, r.m[0][2] = xz - wy;
  r.m[1][0] = xy - wz, r.m[1][1] = 1 - (xx + zz), r.m[1][2] = yz + wx;
  r.m[2][0] = xz + wy, r.m[2][1] = yz - wx, r.m[2][2] = 1 - (xx + yy);
  return r;
}

bool IsZero(const Vec3& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

// The point p x m (translation applied).
Vec3 PointTimes(const Vec3& p, const Mat4& m) {
  Vec3 out;
  D3DXVec3TransformCoord(&out, &p, &m);
  return out;
}

}  // namespace

HRESULT CMeshModel::LoadAnimation(const char* fileName, uint8_t* buffer, uint32_t length) {
  if (!buffer && !ReadModelFileFromDisk(fileName, &buffer, &length)) return E_FAIL;
  // The evaluation needs a positive length and step, a record for every bone, at least two keys
  // per track, tracks of equal length and keys at increasing times; anything else is refused and
  // the model keeps its bind pose.
  ByteReader reader(buffer, length);
  int32_t fileLength = 0, step = 0;
  bool ok = reader.I32(fileLength) && reader.I32(step) && fileLength > 0 && step > 0;
  std::vector<std::vector<PositionKey>> positions(bones.size());
  std::vector<std::vector<RotationKey>> rotations(bones.size());
  for (size_t b = 0; ok && b < bones.size(); ++b) {
    int32_t n = 0, m = 0;
    ok = reader.I32(n) && n >= 2 && reader.remaining() / 16 >= static_cast<uint32_t>(n);
    if (!ok) break;
    positions[b].resize(static_cast<size_t>(n));
    for (PositionKey& k : positions[b])
      reader.I32(k.time), reader.F32(k.position.x), reader.F32(k.position.y),
          reader.F32(k.position.z);
    ok = reader.I32(m) && m == n && reader.remaining() / 20 >= static_cast<uint32_t>(m);
    if (!ok) break;
    rotations[b].resize(static_cast<size_t>(m));
    for (RotationKey& k : rotations[b])
      reader.I32(k.time), reader.F32(k.x), reader.F32(k.y), reader.F32(k.z), reader.F32(k.w);
    for (int32_t i = 1; ok && i < n; ++i)
      ok =
          positions[b][static_cast<size_t>(i)].time > positions[b][static_cast<size_t>(i - 1)].time;
  }
  std::free(buffer);
  if (!ok || !reader.ok()) return E_FAIL;

  for (size_t b = 0; b < bones.size(); ++b) {
    bones[b].positionKeys = std::move(positions[b]);
    bones[b].rotationKeys = std::move(rotations[b]);
  }
  animationLength = static_cast<float>(fileLength);
  keyStep = static_cast<float>(step);
  animationLoaded = true;
  animationTime = 0.0f;
  return S_OK;
}

void CMeshModel::AnimateModel(BufferPool& buffers, float dt) {
  if (!animationLoaded || boneCount == 0) return;
  animationTime += dt;
  // A time exactly at the length is kept; a huge or non-finite time is folded without looping.
  if (!std::isfinite(animationTime) || animationTime < 0.0f) animationTime = 0.0f;
  if (animationTime > animationLength) {
    animationTime = std::fmod(animationTime, animationLength);
    if (animationTime == 0.0f) animationTime = animationLength;
  }
  PoseBones();
  for (ModelMesh& mesh : meshes) {
    if (!mesh.positionLinks.empty() && mesh.FaceCount() > 0) SkinMesh(buffers, mesh);
  }
}

void CMeshModel::PoseBones() {
  for (ModelBone& bone : bones) {
    const int32_t last = static_cast<int32_t>(bone.positionKeys.size()) - 1;
    // The key index and the time between two keys are taken in double: a file's times may lie
    // anywhere in 32 bits, so neither the quotient nor the difference fits an int32_t.
    const double slot = static_cast<double>(animationTime) / keyStep;
    int32_t k = slot >= static_cast<double>(last) ? last : static_cast<int32_t>(slot);
    if (k + 1 > last) k = last - 1;
    if (k < 0) k = 0;
    const PositionKey& p0 = bone.positionKeys[static_cast<size_t>(k)];
    const PositionKey& p1 = bone.positionKeys[static_cast<size_t>(k + 1)];
    const float t = static_cast<float>((static_cast<double>(animationTime) - p0.time) /
                                       (static_cast<double>(p1.time) - p0.time));
    const Vec3 position =
        Vec3Add(p0.position, Vec3Scale(t, Vec3Subtract(p1.position, p0.position)));

    const RotationKey& q0 = bone.rotationKeys[static_cast<size_t>(k)];
    RotationKey q1 = bone.rotationKeys[static_cast<size_t>(k + 1)];
    float d = q0.x * q1.x + q0.y * q1.y + q0.z * q1.z + q0.w * q1.w;
    if (d < 0.0f) {
      q1.x = -q1.x, q1.y = -q1.y, q1.z = -q1.z, q1.w = -q1.w;
      d = -d;
    }
    float w0, w1;
    if (1.0f - d > 0.000001f) {
      const float omega = std::acos(d);
      const float s = std::sin(omega);
      w0 = std::sin((1.0f - t) * omega) / s;
      w1 = std::sin(t * omega) / s;
    } else {
      w0 = 1.0f - t;
      w1 = t;
    }
    const Mat4 r = QuaternionMatrix(w0 * q0.x + w1 * q1.x, w0 * q0.y + w1 * q1.y,
                                    w0 * q0.z + w1 * q1.z, w0 * q0.w + w1 * q1.w);
    bone.rotationOnly = r;
    bone.full = r;
    bone.full.m[3][0] = position.x;  // R x T: the rotation, then the translation row
    bone.full.m[3][1] = position.y;
    bone.full.m[3][2] = position.z;
  }
}

void CMeshModel::SkinMesh(BufferPool& buffers, ModelMesh& mesh) {
  for (size_t i = 0; i < mesh.positionLinks.size(); ++i) {
    Vec3 sum;
    for (const SkinLink& link : mesh.positionLinks[i])
      sum = Vec3Add(sum,
                    Vec3Scale(link.weight,
                              PointTimes(link.vector, bones[static_cast<size_t>(link.bone)].full)));
    mesh.skinnedPositions[i] = sum;
  }
  for (Vec3& n : mesh.skinnedNormals) n = Vec3();
  for (size_t j = 0; j < mesh.normalLinks.size(); ++j) {
    Vec3 sum;
    for (const SkinLink& link : mesh.normalLinks[j])
      sum = Vec3Add(sum, Vec3Scale(link.weight,
                                   PointTimes(link.vector,
                                              bones[static_cast<size_t>(link.bone)].rotationOnly)));
    mesh.skinnedNormals[j] = sum;
  }
  auto* out = static_cast<SceneVertex2*>(buffers.LockVB(mesh.vertexBuffer));
  if (!out) return;
  for (size_t u = 0; u < mesh.unique.size(); ++u) {
    const Vec3& p = mesh.skinnedPositions[mesh.uniquePosition[u]];
    const Vec3& n = mesh.skinnedNormals[mesh.uniqueNormal[u]];
    mesh.unique[u].position = p;
    mesh.unique[u].normal = n;
    // A vertex whose links sum to nothing keeps what the buffer holds (its bind pose).
    if (!IsZero(p)) out[u].position = p;
    if (!IsZero(n)) out[u].normal = n;
  }
  buffers.UnlockVB(mesh.vertexBuffer);
}
