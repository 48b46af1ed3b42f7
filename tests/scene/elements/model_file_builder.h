/*
 * Builds model and animation files as byte images in memory, so tests need no files on disk. A
 * test fills the plain structs, or takes BoxMesh and alters it, and ModelFile or AnimationFile
 * writes them out in the order the loaders read. Nothing is validated on the way, which lets a
 * test write wrong indices on purpose. OwnedCopy then makes the buffer that is handed to a loader.
 */
#pragma once
// .EMD and .ESA file images for the model tests.

#include <string>
#include <vector>

#include "math/vector_types.h"
#include "scene/elements/element_fixture.h"

struct TestLink {
  int bone;
  float weight;
  Vec3 vector;
};

struct TestMesh {
  std::string name = "mesh";
  int material = 0;
  std::vector<Vec3> positions, normals;
  // The two lists must have equal length, since the face count is taken from facePositions alone.
  std::vector<int> facePositions, faceNormals;        // three per face
  std::vector<std::vector<Vec2>> channelCoordinates;  // per channel
  // Needs at least as many lists as channelCoordinates, because ModelFile indexes it with the same
  // channel number.
  std::vector<std::vector<int>> channelIndices;       // per channel, three per face
  std::vector<std::vector<TestLink>> positionLinks, normalLinks;
};

struct TestMaterial {
  std::string texture;
  int addressU = 1, addressV = 1;
};

inline FileImage ModelFile(const std::vector<TestMaterial>& materials,
                           const std::vector<std::string>& bones,
                           const std::vector<TestMesh>& meshes) {
  FileImage f;
  // The length of 4 includes the string's terminating zero, so the version starts at byte 4. A
  // test that patches the version relies on this offset.
  f.Raw("emd", 4).U16(0x0200).U32(static_cast<std::uint32_t>(materials.size()));
  for (const TestMaterial& m : materials) {
    for (int i = 0; i < 9; ++i) f.F32(0.5f);
    f.F32(10.0f).I32(m.addressU).I32(m.addressV).Str(m.texture).Str("");
  }
  f.I32(static_cast<std::int32_t>(bones.size()));
  for (const std::string& b : bones) f.Str(b).I32(-1);
  f.U32(static_cast<std::uint32_t>(meshes.size()));
  for (const TestMesh& m : meshes) {
    f.Str(m.name).I32(m.material);
    f.U32(static_cast<std::uint32_t>(m.positions.size()));
    for (const Vec3& p : m.positions) f.F32(p.x).F32(p.y).F32(p.z);
    f.U32(static_cast<std::uint32_t>(m.normals.size()));
    for (const Vec3& n : m.normals) f.F32(n.x).F32(n.y).F32(n.z);
    // The count is in faces while the loops below write single corners, so 36 entries give 12. A
    // list that is not a multiple of three would put the rest of the file out of step.
    f.U32(static_cast<std::uint32_t>(m.facePositions.size() / 3));
    for (int i : m.facePositions) f.I32(i);
    for (int i : m.faceNormals) f.I32(i);
    f.I32(static_cast<std::int32_t>(m.channelCoordinates.size()));
    for (size_t c = 0; c < m.channelCoordinates.size(); ++c) {
      f.I32(static_cast<std::int32_t>(m.channelCoordinates[c].size()));
      for (const Vec2& t : m.channelCoordinates[c]) f.F32(t.x).F32(t.y);
      for (int i : m.channelIndices[c]) f.I32(i);
    }
    // Positions first, then normals, in the same layout: the number of lists, then for each list
    // its link count and its links. A mesh without links writes just two zero counts.
    for (const auto* lists : {&m.positionLinks, &m.normalLinks}) {
      f.U32(static_cast<std::uint32_t>(lists->size()));
      for (const auto& links : *lists) {
        f.I32(static_cast<std::int32_t>(links.size()));
        for (const TestLink& l : links)
          f.I32(l.bone).F32(l.weight).F32(l.vector.x).F32(l.vector.y).F32(l.vector.z);
      }
    }
  }
  return f;
}

// A unit box of 8 positions and 6 face normals, 12 faces, one channel of 8 coordinates.
inline TestMesh BoxMesh(float y0 = 0.0f, float y1 = 1.0f) {
  TestMesh m;
  // The bits of the index choose the corner: bit 0 for x, bit 1 for y, bit 2 for z. Corner 6 is
  // binary 110 and lies at (0, y1, 1).
  for (int i = 0; i < 8; ++i)
    m.positions.push_back({(i & 1) ? 1.0f : 0.0f, (i & 2) ? y1 : y0, (i & 4) ? 1.0f : 0.0f});
  m.normals = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
  // Row q must lie on the face whose normal is m.normals[q]. Row 0 holds 0, 2, 6 and 4, the
  // corners with bit 0 clear, so x is 0 and the normal is -x.
  const int quads[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1},
                           {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
  std::vector<Vec2> uv;
  for (int i = 0; i < 8; ++i) uv.push_back({(i & 1) ? 1.0f : 0.0f, (i & 2) ? 1.0f : 0.0f});
  m.channelCoordinates = {uv};
  m.channelIndices = {{}};
  for (int q = 0; q < 6; ++q) {
    for (int tri : {0, 1}) {
      // Splits the quad as a fan around its first corner. Row 0 becomes the triangles 0, 2, 6 and
      // 0, 6, 4.
      const int corners[3] = {quads[q][0], quads[q][1 + tri], quads[q][2 + tri]};
      for (int c : corners) {
        m.facePositions.push_back(c);
        m.faceNormals.push_back(q);
        m.channelIndices[0].push_back(c);
      }
    }
  }
  return m;
}

// An .ESA image: per bone the same keys, positions and rotations at the given times.
struct TestKey {
  int time;
  Vec3 position;
  Vec4 rotation;  // x, y, z, w
};
inline FileImage AnimationFile(int length, int step, int boneCount,
                               const std::vector<TestKey>& keys) {
  FileImage f;
  f.I32(length).I32(step);
  for (int b = 0; b < boneCount; ++b) {
    f.I32(static_cast<std::int32_t>(keys.size()));
    for (const TestKey& k : keys)
      f.I32(k.time).F32(k.position.x).F32(k.position.y).F32(k.position.z);
    // The rotation track has its own count, so a test can make the two disagree. With two keys it
    // lies at byte 8 + 4 + 2 * 16 = 44 for the first bone.
    f.I32(static_cast<std::int32_t>(keys.size()));
    for (const TestKey& k : keys)
      f.I32(k.time).F32(k.rotation.x).F32(k.rotation.y).F32(k.rotation.z).F32(k.rotation.w);
  }
  return f;
}

// A malloc'd copy, as the loaders take their buffers over.
inline std::uint8_t* OwnedCopy(const FileImage& f) {
  // At least one byte is requested because malloc(0) may return null. Whoever takes the buffer
  // must release it with free.
  auto* p = static_cast<std::uint8_t*>(std::malloc(f.size() ? f.size() : 1));
  std::memcpy(p, f.data(), f.size());
  return p;
}
