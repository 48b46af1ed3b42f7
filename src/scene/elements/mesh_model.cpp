// Models load nothing and draw nothing until the mesh-model element is built.
#include "scene/elements/mesh_model.h"

CMeshModel::CMeshModel()
    : animationLength(0), keyStep(0), animationLoaded(false), animationTime(0), boneCount(0),
      meshCount(0), materialCount(0), eulerOrder(0), rotation(Mat4Identity()),
      scaleMatrix(Mat4Identity()), world(Mat4Identity()), dirty(false), sx(1.0f), sy(1.0f),
      sz(1.0f), hasAlphaMesh(false), alphaRef(0) {}

HRESULT CMeshModel::LoadModel(const char*, uint8_t*, uint32_t) { return E_FAIL; }
void CMeshModel::LoadModelTextures() {}
void CMeshModel::SetModelPosition(float x, float y, float z) {
    placementPoint = Vec3(x, y, z);
    dirty = true;
}
void CMeshModel::SetModelScale(float x, float y, float z) {
    sx = x;
    sy = y;
    sz = z;
    dirty = true;
}
float CMeshModel::ScaleModelToHeight(float) { return 1.0f; }
void CMeshModel::SetModelEulerAngles(float ax, float ay, float az) {
    eulerAngles = Vec3(ax, ay, az);
    dirty = true;
}
void CMeshModel::SetModelRotationMatrix(const float matrix[16]) {
    for (int i = 0; i < 16; ++i) rotation.m[i / 4][i % 4] = matrix[i];
    dirty = true;
}
void CMeshModel::DrawModel(IDirect3DDevice8*) {}
