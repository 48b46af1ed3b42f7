/*
 * Builds mesh data in memory and turns it into two binary formats. Vertex, Triangle and Quad grow
 * parallel arrays in which one index names a position, its normal and its uv together. The writers
 * then emit everything in a single forward pass, with counts ahead of the lists they measure and
 * no offsets, so the order of the write calls is itself the file layout.
 */
#include "models_files.h"

#include <algorithm>
#include <cmath>

#include "byte_writer.h"

namespace {

std::array<float, 3> Sub(std::array<float, 3> a, std::array<float, 3> b) {
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
std::array<float, 3> Cross(std::array<float, 3> a, std::array<float, 3> b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
float Dot(std::array<float, 3> a, std::array<float, 3> b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// An empty outer list, as a rigid mesh has, writes just a zero count.
void WriteLinks(ByteWriter& w, const std::vector<std::vector<ModelLink>>& lists) {
  w.U32(static_cast<std::uint32_t>(lists.size()));
  for (const auto& links : lists) {
    w.I32(static_cast<std::int32_t>(links.size()));
    for (const ModelLink& l : links) {
      w.I32(l.bone);
      w.F32(l.weight);
      for (float f : l.vector) w.F32(f);
    }
  }
}

}  // namespace

// Adds no skin links; for a skinned mesh the caller must append them to keep the link lists in
// step with the vertices.
int ModelMeshData::Vertex(std::array<float, 3> p, std::array<float, 3> n, std::array<float, 2> uv) {
  positions.push_back(p);
  normals.push_back(n);
  uvs.push_back(uv);
  return static_cast<int>(positions.size()) - 1;
}

// Only the sign of the dot product matters, so outward need not have unit length. For (0,0,0),
// (1,0,0), (0,1,0) the cross product is (0,0,1); with outward (0,0,-1) b and c are swapped. The
// vertices must already exist.
void ModelMeshData::Triangle(int a, int b, int c, std::array<float, 3> outward) {
  // The device draws clockwise faces: the edge cross product of a front face points at the
  // viewer, so a triangle that faces inward is turned round.
  const auto n = Cross(Sub(positions[b], positions[a]), Sub(positions[c], positions[a]));
  if (Dot(n, outward) < 0) std::swap(b, c);
  for (int v : {a, b, c}) {
    cornerPositions.push_back(v);
    cornerNormals.push_back(v);
    cornerUvs.push_back(v);
  }
}

// Corners go round the edge in order, because the quad is split along a to c. On a skinned mesh,
// the links of all four corners must be in place before a two-sided call.
void ModelMeshData::Quad(int a, int b, int c, int d, std::array<float, 3> outward, bool twoSided) {
  Triangle(a, b, c, outward);
  Triangle(a, c, d, outward);
  if (!twoSided) return;
  // The back face gets vertices of its own with the normal turned round, so it is lit too.
  const std::array<float, 3> back{-outward[0], -outward[1], -outward[2]};
  int mirrored[4];
  const int source[4] = {a, b, c, d};
  for (int i = 0; i < 4; ++i) {
    const auto n = normals[source[i]];
    mirrored[i] = Vertex(positions[source[i]], {-n[0], -n[1], -n[2]}, uvs[source[i]]);
    // Copying the links keeps one list per position; a rigid mesh's empty list stays empty.
    if (!positionLinks.empty()) positionLinks.push_back(positionLinks[source[i]]);
    if (!normalLinks.empty()) {
      auto links = normalLinks[source[i]];
      // A normal's link vector is a direction in bone space, so it must be reversed as well, or
      // skinning would light the back like the front.
      for (ModelLink& l : links) l.vector = {-l.vector[0], -l.vector[1], -l.vector[2]};
      normalLinks.push_back(links);
    }
  }
  Triangle(mirrored[0], mirrored[1], mirrored[2], back);
  Triangle(mirrored[0], mirrored[2], mirrored[3], back);
}

// With no vertices the result is inverted, 1e30 to -1e30, so callers need at least one position
// before using the difference as a height.
std::array<float, 2> ModelData::HeightRange() const {
  float lo = 1e30f, hi = -1e30f;
  for (const ModelMeshData& m : meshes)
    for (const auto& p : m.positions) lo = std::min(lo, p[1]), hi = std::max(hi, p[1]);
  return {lo, hi};
}

FileBytes WriteModelFile(const ModelData& model) {
  ByteWriter w;
  // Four bytes: the three letters and the string's terminating zero.
  w.Raw("emd", 4);
  w.U16(0x0200);
  w.U32(static_cast<std::uint32_t>(model.materials.size()));
  for (const ModelMaterialData& m : model.materials) {
    for (float f : m.ambient) w.F32(f);
    for (float f : m.diffuse) w.F32(f);
    for (float f : m.specular) w.F32(f);
    w.F32(20.0f);
    w.I32(m.addressU);
    w.I32(m.addressV);
    w.CString(m.texture);
    w.CString("");
  }
  w.I32(static_cast<std::int32_t>(model.bones.size()));
  for (const std::string& b : model.bones) {
    w.CString(b);
    w.I32(-1);
  }
  w.U32(static_cast<std::uint32_t>(model.meshes.size()));
  for (const ModelMeshData& m : model.meshes) {
    w.CString(m.name);
    w.I32(m.material);
    w.U32(static_cast<std::uint32_t>(m.positions.size()));
    for (const auto& p : m.positions)
      for (float f : p) w.F32(f);
    w.U32(static_cast<std::uint32_t>(m.normals.size()));
    for (const auto& n : m.normals)
      for (float f : n) w.F32(f);
    // The count is in triangles, so 6 corners give 2. Each index list below holds three entries
    // per triangle, grouped by list and not by corner.
    w.U32(static_cast<std::uint32_t>(m.cornerPositions.size() / 3));
    for (int i : m.cornerPositions) w.I32(i);
    for (int i : m.cornerNormals) w.I32(i);
    w.I32(1);  // one texture channel
    w.I32(static_cast<std::int32_t>(m.uvs.size()));
    for (const auto& t : m.uvs) w.F32(t[0]), w.F32(t[1]);
    for (int i : m.cornerUvs) w.I32(i);
    WriteLinks(w, m.positionLinks);
    WriteLinks(w, m.normalLinks);
  }
  return w.Take();
}

// No bone count is written, so a reader has to know the number and order of the bones from
// elsewhere.
FileBytes WriteAnimationFile(int length, int step, const std::vector<BoneKeys>& bones) {
  ByteWriter w;
  w.I32(length);
  w.I32(step);
  for (const BoneKeys& b : bones) {
    // The position count also drives the rotation loop, so both lists must have the same length.
    const int n = static_cast<int>(b.positions.size());
    // With length 200 and step 30, eight keys fall at 0, 30 and so on to 180, then 200: the last
    // interval may be shorter than a step.
    auto time = [&](int k) { return k == n - 1 ? length : k * step; };
    w.I32(n);
    for (int k = 0; k < n; ++k) {
      w.I32(time(k));
      for (float f : b.positions[k]) w.F32(f);
    }
    w.I32(static_cast<std::int32_t>(b.rotations.size()));
    for (int k = 0; k < n; ++k) {
      w.I32(time(k));
      for (float f : b.rotations[k]) w.F32(f);
    }
  }
  return w.Take();
}
