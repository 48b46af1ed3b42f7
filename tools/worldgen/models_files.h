#pragma once
// The polygon models of the map as data, and their file writers: .EMD (materials, bones, meshes
// with skin links) and .ESA (per-bone position and rotation keys at a fixed step).

#include <array>
#include <string>
#include <vector>

#include "image_files.h"

struct ModelLink {
  int bone = 0;
  float weight = 1;
  std::array<float, 3> vector{};  // the point (or direction) in the bone's space
};

struct ModelMeshData {
  std::string name;
  int material = -1;
  std::vector<std::array<float, 3>> positions;
  std::vector<std::array<float, 3>> normals;
  std::vector<std::array<float, 2>> uvs;
  // Per face corner (three per face) the position, normal and uv indices.
  std::vector<int> cornerPositions, cornerNormals, cornerUvs;
  // One list per position (and per normal) for a skinned mesh; empty for a rigid one.
  std::vector<std::vector<ModelLink>> positionLinks, normalLinks;

  // Appends one vertex (position, normal and uv of its own) and returns its index.
  int Vertex(std::array<float, 3> p, std::array<float, 3> n, std::array<float, 2> uv);
  // A triangle of three vertices, turned so that its front face looks along `outward`.
  void Triangle(int a, int b, int c, std::array<float, 3> outward);
  // Two triangles; both faces when `twoSided` (leaf cards seen from either side).
  void Quad(int a, int b, int c, int d, std::array<float, 3> outward, bool twoSided);
};

struct ModelMaterialData {
  std::string texture;
  // The program mirrors U when addressU is 0 and V when addressV is exactly 1: 1 and 0 wrap both.
  int addressU = 1, addressV = 0;
  std::array<float, 3> ambient{0.6f, 0.6f, 0.6f}, diffuse{0.9f, 0.9f, 0.9f},
      specular{0.2f, 0.2f, 0.2f};
};

struct ModelData {
  std::vector<ModelMaterialData> materials;
  std::vector<std::string> bones;
  std::vector<ModelMeshData> meshes;

  // Lowest and highest y over every mesh position (the model box the program scales by).
  std::array<float, 2> HeightRange() const;
};

struct BoneKeys {
  std::vector<std::array<float, 3>> positions;  // one per key
  std::vector<std::array<float, 4>> rotations;  // quaternions x, y, z, w
};

FileBytes WriteModelFile(const ModelData& model);
// Keys at 0, step, 2 step ...; the last key's time is `length`.
FileBytes WriteAnimationFile(int length, int step, const std::vector<BoneKeys>& bones);
