// Polygon models: the .EMD loader with its unique-vertex build, the transform (box-centred
// scale, rotation, placement) and the two-pass draw with per-mesh box culling.
#include "scene/elements/mesh_model.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "gfx/buffer_pool.h"
#include "math/frustum.h"
#include "math/scalar_math.h"
#include "platform/d3dx8/d3dx8_math.h"
#include "scene/device_matrix.h"
#include "scene/elements/byte_reader.h"
#include "scene/elements/scene_pack_file.h"
#include "scene/scene_context.h"

namespace {

// Indices are 16 bits wide: with 65535 vertices the highest index is 65534.
constexpr uint32_t kMaxUniqueVertices = 65535;
const char* const kTextureFolder = "Texture\\";

// A short count: a 32-bit field of which only the low 16 bits count.
bool ShortCount(ByteReader& reader, uint32_t& count) {
  // The upper half is dropped, not rejected: 0x00010003 counts as 3. No count read this way can
  // exceed 65535, which later casts to 16 bits rely on.
  uint32_t raw = 0;
  if (!reader.U32(raw)) return false;
  count = raw & 0xFFFFu;
  return true;
}

bool ReadVec3s(ByteReader& reader, uint32_t count, std::vector<Vec3>& out) {
  // A vector takes 12 bytes. Dividing what is left, instead of multiplying the count, can't
  // overflow, and it refuses a bad count before anything is allocated: 30 bytes left hold 2
  // vectors, so a count of 3 fails.
  if (reader.remaining() / 12 < count) return false;
  out.resize(count);
  for (Vec3& v : out) reader.F32(v.x), reader.F32(v.y), reader.F32(v.z);
  return reader.ok();
}

// Reads `count` indices that must each lie in 0..limit-1, so the build can use them without
// further checks. With a limit of 0 only an empty list passes.
bool ReadIndices(ByteReader& reader, uint32_t count, uint32_t limit, std::vector<int32_t>& out) {
  if (reader.remaining() / 4 < count) return false;
  out.resize(count);
  for (int32_t& i : out) {
    reader.I32(i);
    if (i < 0 || static_cast<uint32_t>(i) >= limit) return false;  // an index outside its list
  }
  return reader.ok();
}

// Reads the skin links of a mesh's positions or normals: an outer list count, then for each entry
// its own link count and links. Every bone index is checked against the bone count, which is why
// the bones have to be read before the meshes.
bool ReadLinkLists(ByteReader& reader, uint32_t expected, int32_t boneCount,
                   std::vector<std::vector<SkinLink>>& out) {
  uint32_t lists = 0;
  if (!ShortCount(reader, lists)) return false;
  if (lists != 0 && lists != expected) return false;  // one list per position (normal), or none
  out.resize(lists);
  for (std::vector<SkinLink>& links : out) {
    int32_t count = 0;
    // A link takes 20 bytes: the bone index, the weight and three floats of vector.
    if (!reader.I32(count) || count < 0 || reader.remaining() / 20 < static_cast<uint32_t>(count))
      return false;
    links.resize(static_cast<size_t>(count));
    for (SkinLink& link : links) {
      reader.I32(link.bone);
      reader.F32(link.weight);
      reader.F32(link.vector.x), reader.F32(link.vector.y), reader.F32(link.vector.z);
      if (link.bone < 0 || link.bone >= boneCount) return false;
    }
  }
  return reader.ok();
}

// Looks at the very last character of the name, extension included: "leaf.tga" counts as alpha,
// "leaf.bmp" does not. An empty name is opaque.
bool IsAlphaTextureName(const char* name) {
  const size_t n = std::strlen(name);
  if (n == 0) return false;
  const char last = name[n - 1];
  return last == 'a' || last == 'A' || last == 's' || last == 'S';
}

// The exact-equality key of a candidate vertex: the bits of its ten floats, with -0 read as +0
// so the key agrees with float comparison.
struct VertexKey {
  // Ten 32-bit words leave no padding, so comparing the raw bytes compares exactly the values.
  uint32_t bits[10];
  bool operator==(const VertexKey& other) const {
    return std::memcmp(bits, other.bits, sizeof bits) == 0;
  }
};
struct VertexKeyHash {
  // Each word is mixed in by xor and multiply, so the order of the values matters to the hash. Two
  // different vertices that land on one hash are still told apart by operator==.
  size_t operator()(const VertexKey& k) const {
    uint64_t h = 1469598103934665603ull;
    for (uint32_t b : k.bits) h = (h ^ b) * 1099511628211ull;
    return static_cast<size_t>(h);
  }
};
// Returns false for a vertex with a NaN, leaving the key only partly filled; the caller must not
// use it then. The colour is not part of the key because every candidate vertex gets the same
// white.
bool MakeKey(const SceneVertex2& v, VertexKey& key) {
  const float f[10] = {v.position.x, v.position.y, v.position.z, v.normal.x, v.normal.y,
                       v.normal.z,   v.u0,         v.v0,         v.u1,       v.v1};
  for (int i = 0; i < 10; ++i) {
    if (std::isnan(f[i])) return false;  // a NaN equals nothing, not even itself
    const float value = f[i] == 0.0f ? 0.0f : f[i];
    std::memcpy(&key.bits[i], &value, 4);
  }
  return true;
}

// The file indexes positions, normals and texture coordinates separately, while the device takes
// one index per vertex. Each face corner is therefore gathered into a full vertex, and equal ones
// share an index: two triangles forming a flat quad with matching coordinates have 6 corners but
// yield 4 vertices and 6 indices. A seam, where the same position has two coordinates, keeps two
// vertices.
bool BuildUniqueVertices(BufferPool& buffers, ModelMesh& mesh) {
  const int32_t faces = mesh.FaceCount();
  std::unordered_map<VertexKey, uint16_t, VertexKeyHash> seen;
  seen.reserve(static_cast<size_t>(faces) * 2);
  std::vector<uint16_t> indices(static_cast<size_t>(faces) * 3);
  const size_t channels = mesh.channels.size();
  for (int32_t f = 0; f < faces; ++f) {
    for (int corner = 0; corner < 3; ++corner) {
      const size_t slot = static_cast<size_t>(f) * 3 + static_cast<size_t>(corner);
      SceneVertex2 v;
      v.position = mesh.positions[static_cast<size_t>(mesh.facePositions[slot])];
      v.normal = mesh.normals[static_cast<size_t>(mesh.faceNormals[slot])];
      v.color = 0xFFFFFFFF;
      if (channels >= 1) {
        const Vec2& t =
            mesh.channels[0].coordinates[static_cast<size_t>(mesh.channels[0].faceIndices[slot])];
        v.u0 = t.x, v.v0 = t.y;
      }
      if (channels >= 2) {
        const Vec2& t =
            mesh.channels[1].coordinates[static_cast<size_t>(mesh.channels[1].faceIndices[slot])];
        v.u1 = t.x, v.v1 = t.y;
      }
      VertexKey key;
      const bool keyed = MakeKey(v, key);
      // A vertex without a key is neither looked up nor remembered, so it gets an entry of its own
      // at each corner where it occurs.
      if (keyed) {
        auto found = seen.find(key);
        if (found != seen.end()) {
          indices[slot] = found->second;
          continue;
        }
      }
      if (mesh.unique.size() >= kMaxUniqueVertices) return false;  // past 16-bit indices
      const auto index = static_cast<uint16_t>(mesh.unique.size());
      mesh.unique.push_back(v);
      // These two lists run parallel to `unique` and tell which position and normal each vertex
      // came from. The casts lose nothing, since list lengths are at most 65535.
      mesh.uniquePosition.push_back(static_cast<uint16_t>(mesh.facePositions[slot]));
      mesh.uniqueNormal.push_back(static_cast<uint16_t>(mesh.faceNormals[slot]));
      if (keyed) seen.emplace(key, index);
      indices[slot] = index;
    }
  }

  buffers.CreateIB(mesh.indexBuffer, faces * 3);
  // A lock that yields no pointer skips the copy but does not fail the build; the same holds for
  // the vertex buffer below.
  if (uint16_t* out = buffers.LockIB(mesh.indexBuffer)) {
    std::memcpy(out, indices.data(), indices.size() * sizeof(uint16_t));
    buffers.UnlockIB(mesh.indexBuffer);
  }
  buffers.CreateVB(mesh.vertexBuffer, kSceneVertex2Format, static_cast<int>(mesh.unique.size()));
  if (void* out = buffers.LockVB(mesh.vertexBuffer)) {
    std::memcpy(out, mesh.unique.data(), mesh.unique.size() * sizeof(SceneVertex2));
    buffers.UnlockVB(mesh.vertexBuffer);
  }
  return true;
}

// Parses one mesh record and builds its buffers. The order of the reads is the file's layout, and
// each list length is needed as the limit for the indices that follow it. Material -1 means none;
// any other value must name a material already read.
bool ReadMesh(BufferPool& buffers, ByteReader& reader, const std::vector<ModelMaterial>& materials,
              int32_t boneCount, ModelMesh& mesh) {
  if (!reader.String(mesh.name, sizeof mesh.name) || !reader.I32(mesh.material)) return false;
  if (mesh.material != -1 &&
      (mesh.material < 0 || static_cast<size_t>(mesh.material) >= materials.size()))
    return false;
  mesh.alpha = mesh.material != -1 &&
               IsAlphaTextureName(materials[static_cast<size_t>(mesh.material)].primary.name);

  uint32_t positions = 0, normals = 0, faces = 0;
  if (!ShortCount(reader, positions) || !ReadVec3s(reader, positions, mesh.positions)) return false;
  if (!ShortCount(reader, normals) || !ReadVec3s(reader, normals, mesh.normals)) return false;
  if (!ShortCount(reader, faces)) return false;
  if (!ReadIndices(reader, faces * 3, positions, mesh.facePositions)) return false;
  if (!ReadIndices(reader, faces * 3, normals, mesh.faceNormals)) return false;

  int32_t channelCount = 0;
  if (!reader.I32(channelCount)) return false;
  // A count that is too large needs no check of its own: every round reads at least four bytes, so
  // the loop ends in a failed read once the data run out.
  if (channelCount < 0) channelCount = 0;
  for (int32_t c = 0; c < channelCount; ++c) {
    int32_t coordinates = 0;
    if (!reader.I32(coordinates) || coordinates < 0 ||
        reader.remaining() / 8 < static_cast<uint32_t>(coordinates))
      return false;
    UvChannel channel;
    channel.coordinates.resize(static_cast<size_t>(coordinates));
    for (Vec2& t : channel.coordinates) reader.F32(t.x), reader.F32(t.y);
    if (!ReadIndices(reader, faces * 3, static_cast<uint32_t>(coordinates), channel.faceIndices))
      return false;
    // Only the first two channels are drawn; later ones are read past.
    if (c < 2) mesh.channels.push_back(std::move(channel));
  }
  if (!ReadLinkLists(reader, positions, boneCount, mesh.positionLinks)) return false;
  if (!ReadLinkLists(reader, normals, boneCount, mesh.normalLinks)) return false;

  // Sized like the source lists, one entry for each position and normal, and zero until something
  // is written to them.
  mesh.skinnedPositions.assign(positions, Vec3());
  mesh.skinnedNormals.assign(normals, Vec3());
  // A mesh without faces gets no buffers and keeps `unique` empty, which is what DrawModel tests
  // before it binds them.
  if (faces > 0 && !BuildUniqueVertices(buffers, mesh)) return false;
  return true;
}

// Builds a rotation for points multiplied as row vectors, p x m. At 90 degrees, axis 0 takes +y to
// -z, axis 1 takes +x to +z, and axis 2 takes +x to -y. Any axis other than 0 and 1 is treated as
// z.
Mat4 AxisRotation(int axis, float degrees) {
  const float a = degrees * kDegreesToRadians;
  const float c = CosF(a), s = SinF(a);
  Mat4 m = Mat4Identity();
  if (axis == 0) {
    m.m[1][1] = c, m.m[1][2] = -s, m.m[2][1] = s, m.m[2][2] = c;
  } else if (axis == 1) {
    m.m[0][0] = c, m.m[0][2] = s, m.m[2][0] = -s, m.m[2][2] = c;
  } else {
    m.m[0][0] = c, m.m[0][1] = -s, m.m[1][0] = s, m.m[1][1] = c;
  }
  return m;
}

// The point p x m (translation applied).
Vec3 PointTimes(const Vec3& p, const Mat4& m) {
  Vec3 out;
  D3DXVec3TransformCoord(&out, &p, &m);
  return out;
}

}  // namespace

// Hands over a malloc'ed copy of the file, which the receiver must release with std::free. An
// empty file still gets one byte, so a null buffer means failure and not a length of zero.
bool ReadModelFileFromDisk(const char* fileName, uint8_t** buffer, uint32_t* length) {
  *buffer = nullptr;
  *length = 0;
  FILE* file = fileName ? std::fopen(fileName, "rb") : nullptr;
  if (!file) {
    std::fputs("Couldn't open the model file.\n", stderr);
    return false;
  }
  std::vector<uint8_t> bytes;
  uint8_t chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0)
    bytes.insert(bytes.end(), chunk, chunk + n);
  std::fclose(file);
  *buffer = static_cast<uint8_t*>(std::malloc(bytes.size() ? bytes.size() : 1));
  if (!*buffer) return false;
  std::memcpy(*buffer, bytes.data(), bytes.size());
  *length = static_cast<uint32_t>(bytes.size());
  return true;
}

// The scale starts at 1 because LoadModel applies sx, sy and sz after every load: a model that was
// never scaled keeps the size its file gives it.
CMeshModel::CMeshModel()
    : animationLength(0),
      keyStep(0),
      animationLoaded(false),
      animationTime(0),
      boneCount(0),
      meshCount(0),
      materialCount(0),
      eulerOrder(0),
      rotation(Mat4Identity()),
      scaleMatrix(Mat4Identity()),
      world(Mat4Identity()),
      dirty(false),
      sx(1.0f),
      sy(1.0f),
      sz(1.0f),
      hasAlphaMesh(false),
      alphaRef(0) {}

// Scale, rotation and placement are left alone, so what was set before a load also holds for the
// model loaded next.
void CMeshModel::Clear() {
  bones.clear();
  meshes.clear();
  materials.clear();
  boneCount = 0;
  meshCount = 0;
  materialCount = 0;
  animationLoaded = false;
  hasAlphaMesh = false;
  boxMax = boxMin = Vec3();
}

// Takes ownership of `buffer`: it is released with std::free on success and on a parse error
// alike, so it must come from malloc and must not be used by the caller afterwards. With a null
// buffer the file is read from disk. Everything is parsed into local lists and moved into the
// model only once the whole file has been accepted.
HRESULT CMeshModel::LoadModel(BufferPool& buffers, const char* fileName, uint8_t* buffer,
                              uint32_t length) {
  Clear();
  if (!buffer && !ReadModelFileFromDisk(fileName, &buffer, &length)) return E_FAIL;

  // A malformed file (a count past its data, an index outside its list) leaves the model empty.
  ByteReader reader(buffer, length);
  char signature[4] = {};
  uint16_t version = 0;
  uint32_t count = 0;
  // The fourth signature byte is compared too and must be the zero that ends the literal.
  bool ok = reader.Bytes(signature, 4) && std::memcmp(signature, "emd", 4) == 0 &&
            reader.U16(version) && version == 0x0200 && ShortCount(reader, count);
  std::vector<ModelMaterial> readMaterials;
  for (uint32_t i = 0; ok && i < count; ++i) {
    ModelMaterial m{};
    float colour[9];
    float shininess;
    // These reads go unchecked because a failed one marks the reader, and the String calls below
    // then fail with it.
    for (float& c : colour) reader.F32(c);
    reader.F32(shininess);
    reader.I32(m.addressU);
    reader.I32(m.addressV);
    ok = reader.String(m.primary.name, sizeof m.primary.name) &&
         reader.String(m.secondary.name, sizeof m.secondary.name);
    std::strcpy(m.primary.directory, kTextureFolder);
    std::strcpy(m.secondary.directory, kTextureFolder);
    m.material.Ambient = {colour[0], colour[1], colour[2], 1.0f};
    m.material.Diffuse = {colour[3], colour[4], colour[5], 1.0f};
    m.material.Specular = {colour[6], colour[7], colour[8], 1.0f};
    m.material.Emissive = {0.0f, 0.0f, 0.0f, 0.0f};
    m.material.Power = 50.0f;
    readMaterials.push_back(m);
  }

  int32_t readBones = 0;
  std::vector<ModelBone> readBoneList;
  // The smallest bone record is 5 bytes, an empty name's terminator and the parent index, so 12
  // bytes left can hold 2 bones at most.
  ok = ok && reader.I32(readBones) && readBones >= 0 &&
       static_cast<uint32_t>(readBones) <= reader.remaining() / 5;
  for (int32_t i = 0; ok && i < readBones; ++i) {
    ModelBone bone{};
    ok = reader.String(bone.name, sizeof bone.name) && reader.I32(bone.parent);
    readBoneList.push_back(std::move(bone));
  }

  uint32_t meshTotal = 0;
  std::vector<ModelMesh> readMeshes;
  ok = ok && ShortCount(reader, meshTotal);
  for (uint32_t i = 0; ok && i < meshTotal; ++i) {
    ModelMesh mesh;
    ok = ReadMesh(buffers, reader, readMaterials, readBones, mesh);
    // A mesh that failed is stored as well, but `ok` ends the loop and the whole list is dropped
    // below.
    readMeshes.push_back(std::move(mesh));
  }
  std::free(buffer);
  if (!ok) {
    Clear();
    return E_FAIL;
  }

  materials = std::move(readMaterials);
  bones = std::move(readBoneList);
  meshes = std::move(readMeshes);
  materialCount = static_cast<uint16_t>(materials.size());
  boneCount = static_cast<int32_t>(bones.size());
  meshCount = static_cast<uint16_t>(meshes.size());
  for (const ModelMesh& mesh : meshes) hasAlphaMesh = hasAlphaMesh || mesh.alpha;

  // The order matters: the scale matrix is centred on the box just measured, and the world matrix
  // is built from the scale matrix.
  ComputeModelBounds();
  SetModelScale(sx, sy, sz);
  RebuildWorld();
  return S_OK;
}

// Finds each mesh's box, centre and radius, and the model's box around them all. The radius is
// half the box diagonal: a box of 2 x 4 x 4 has half sizes 1, 2, 2 and radius 3. Meshes without
// positions are passed over.
HRESULT CMeshModel::ComputeModelBounds() {
  if (meshes.empty()) return E_FAIL;
  bool first = true;
  for (ModelMesh& mesh : meshes) {
    if (mesh.positions.empty()) continue;
    mesh.boxMax = mesh.boxMin = mesh.positions[0];
    for (const Vec3& p : mesh.positions) {
      mesh.boxMax = {std::fmax(mesh.boxMax.x, p.x), std::fmax(mesh.boxMax.y, p.y),
                     std::fmax(mesh.boxMax.z, p.z)};
      mesh.boxMin = {std::fmin(mesh.boxMin.x, p.x), std::fmin(mesh.boxMin.y, p.y),
                     std::fmin(mesh.boxMin.z, p.z)};
    }
    mesh.centre = Vec3Add(mesh.boxMin, Vec3Scale(0.5f, Vec3Subtract(mesh.boxMax, mesh.boxMin)));
    mesh.radius = Vec3Length(Vec3Subtract(mesh.boxMax, mesh.centre));
    // The model's box starts from the first measured mesh, not from zero, so a model lying away
    // from the origin isn't stretched to reach it.
    if (first) {
      boxMax = mesh.boxMax;
      boxMin = mesh.boxMin;
      first = false;
    }
    boxMax = {std::fmax(boxMax.x, mesh.boxMax.x), std::fmax(boxMax.y, mesh.boxMax.y),
              std::fmax(boxMax.z, mesh.boxMax.z)};
    boxMin = {std::fmin(boxMin.x, mesh.boxMin.x), std::fmin(boxMin.y, mesh.boxMin.y),
              std::fmin(boxMin.z, mesh.boxMin.z)};
  }
  return S_OK;
}

// Replaces each material's primary record with a loaded texture; it has to run after LoadModel,
// which supplies the names. A material whose file isn't found keeps its record as it was.
void CMeshModel::LoadModelTextures(TextureStore& textures) {
  for (ModelMaterial& m : materials) {
    if (m.primary.name[0] == '\0') continue;
    char path[2 * kTextureTextLength];  // room for both fields: a path is never cut short
    std::snprintf(path, sizeof path, "%s%s", m.primary.directory, m.primary.name);
    ScenePackFile file(path);
    if (!file.found()) continue;
    // The name is copied out first, as the record it lives in is overwritten by the result.
    char name[kTextureTextLength];
    std::memcpy(name, m.primary.name, sizeof name);
    m.primary = textures.LoadTextureFromMemory(file.data(), file.length(), name, kTextureFolder);
  }
}

// Like the other setters, this only marks the world matrix as stale; the next DrawModel rebuilds
// it once, however many setters ran.
void CMeshModel::SetModelPosition(float x, float y, float z) {
  placementPoint = Vec3(x, y, z);
  dirty = true;
}

// Scales about the centre of the box, so that the centre ends up at the origin. With x from 2 to 6
// and a scale of 3, the centre 4 gives a shift of -12: the edge 6 goes to 18 - 12 = 6, which is
// also the scaled half size, 2 x 3.
void CMeshModel::SetModelScale(float x, float y, float z) {
  sx = x, sy = y, sz = z;
  const Vec3 half = Vec3Scale(0.5f, Vec3Subtract(boxMax, boxMin));
  const Vec3 c = Vec3Add(boxMin, half);
  scaleMatrix = Mat4Identity();
  scaleMatrix.m[0][0] = sx;
  scaleMatrix.m[1][1] = sy;
  scaleMatrix.m[2][2] = sz;
  scaleMatrix.m[3][0] = -c.x * sx;
  scaleMatrix.m[3][1] = -c.y * sy;
  scaleMatrix.m[3][2] = -c.z * sz;
  scaledHalfPositive = {half.x * sx, half.y * sy, half.z * sz};
  scaledHalfNegative = Vec3Scale(-1.0f, scaledHalfPositive);
  dirty = true;
}

// Uses one factor for all three axes and returns it: a box from y = -1 to 3 scaled to height 10
// gives 10 / 4 = 2.5.
float CMeshModel::ScaleModelToHeight(float height) {
  // A flat model has no height to scale to: it keeps its size.
  const float span = boxMax.y - boxMin.y;
  const float s = span != 0.0f ? height / span : 1.0f;
  SetModelScale(s, s, s);
  return s;
}

void CMeshModel::SetModelEulerAngles(float ax, float ay, float az) {
  eulerAngles = Vec3(ax, ay, az);
  const Mat4 rx = AxisRotation(0, ax), ry = AxisRotation(1, ay), rz = AxisRotation(2, az);
  // Each row lists the turns in the order they are applied: entry 0 turns about x, then y, then z.
  // With an `eulerOrder` outside 0..5 the angles are stored but the rotation stays as it was.
  const Mat4* order[6][3] = {{&rx, &ry, &rz}, {&rx, &rz, &ry}, {&ry, &rx, &rz},
                             {&ry, &rz, &rx}, {&rz, &rx, &ry}, {&rz, &ry, &rx}};
  if (eulerOrder >= 0 && eulerOrder < 6) {
    Mat4 product;
    Mat4Multiply(product, *order[eulerOrder][0], *order[eulerOrder][1]);
    Mat4Multiply(rotation, product, *order[eulerOrder][2]);
  }
  dirty = true;
}

// Takes 16 row-major floats, so matrix[7] goes to row 1, column 3. The stored Euler angles are not
// updated to match.
void CMeshModel::SetModelRotationMatrix(const float matrix[16]) {
  for (int i = 0; i < 16; ++i) rotation.m[i / 4][i % 4] = matrix[i];
  dirty = true;
}

// The scale matrix comes first because it brings the box centre to the origin, so the model turns
// about its own centre. Adding the placement to the last row then moves the turned model,
// unaffected by scale or rotation.
void CMeshModel::RebuildWorld() {
  Mat4Multiply(world, scaleMatrix, rotation);
  world.m[3][0] += placementPoint.x;
  world.m[3][1] += placementPoint.y;
  world.m[3][2] += placementPoint.z;
  dirty = false;
}

// Draws opaque meshes first and alpha meshes in a second pass, so that these blend over what is
// already there. The frustum planes must be in world space, because the boxes tested against them
// are.
void CMeshModel::DrawModel(IDirect3DDevice8* device, const SceneContext& scene,
                           const Vec4 frustum[6]) {
  D3DMATERIAL8 savedMaterial{};
  device->GetMaterial(&savedMaterial);
  const Mat4 savedWorld = DeviceTransform(device, D3DTS_WORLD);
  if (dirty) RebuildWorld();
  SetDeviceTransform(device, D3DTS_WORLD, world);

  const int passes = hasAlphaMesh ? 2 : 1;
  // Equals neither -1 nor any material index, so the first visible mesh always sets its texture,
  // even when it has none.
  constexpr int32_t kNoneBound = -2;
  int32_t lastMaterial = kNoneBound;
  for (int pass = 0; pass < passes; ++pass) {
    if (pass == 1) {
      device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
      device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
      device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
      device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
      device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
      device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
      device->SetRenderState(D3DRS_ALPHAREF, static_cast<DWORD>(alphaRef));
    }
    for (const ModelMesh& mesh : meshes) {
      if (mesh.alpha != (pass == 1)) continue;
      // The mesh box in the world, boxed again along the axes, against the view frustum.
      Vec3 lo, hi;
      // The bits of i pick the corner: i = 5 is the largest x, the smallest y and the largest z.
      for (int i = 0; i < 8; ++i) {
        const Vec3 corner((i & 1) ? mesh.boxMax.x : mesh.boxMin.x,
                          (i & 2) ? mesh.boxMax.y : mesh.boxMin.y,
                          (i & 4) ? mesh.boxMax.z : mesh.boxMin.z);
        const Vec3 p = PointTimes(corner, world);
        if (i == 0) {
          lo = hi = p;
        } else {
          lo = {std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z)};
          hi = {std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z)};
        }
      }
      // The box around a turned box is larger than the mesh, so the test may keep a mesh that
      // can't be seen but doesn't drop one for being turned. A square of side 2 turned by 45
      // degrees is boxed about 2.83 wide.
      Vec3 box[8];
      for (int i = 0; i < 8; ++i)
        box[i] = {(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
      if (!BoxInFrustum(box, frustum)) continue;

      // Textures are switched only after the culling test and only on a change, so neighbouring
      // meshes with the same material share one bind.
      if (mesh.material != lastMaterial) {
        if (mesh.material == -1) {
          device->SetTexture(0, nullptr);
        } else {
          const ModelMaterial& m = materials[static_cast<size_t>(mesh.material)];
          scene.textures.BindTexture(0, m.primary);
          device->SetTextureStageState(0, D3DTSS_ADDRESSU,
                                       m.addressU == 0 ? D3DTADDRESS_MIRROR : D3DTADDRESS_WRAP);
          device->SetTextureStageState(0, D3DTSS_ADDRESSV,
                                       m.addressV == 1 ? D3DTADDRESS_MIRROR : D3DTADDRESS_WRAP);
        }
        lastMaterial = mesh.material;
      }
      if (mesh.unique.empty()) continue;
      scene.buffers.BindIB(mesh.indexBuffer);
      scene.buffers.BindVB(0, mesh.vertexBuffer);
      device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, static_cast<UINT>(mesh.unique.size()), 0,
                                   static_cast<UINT>(mesh.FaceCount()));
    }
    if (pass == 1) {
      // The states are set to fixed values, not to those found on entry; only the world matrix and
      // the material are saved and put back.
      device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
      device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
      device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
      device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
      device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
      SetDeviceTransform(device, D3DTS_WORLD, savedWorld);
    }
  }
  device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
  device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
  SetDeviceTransform(device, D3DTS_WORLD, savedWorld);
  device->SetMaterial(&savedMaterial);
}
