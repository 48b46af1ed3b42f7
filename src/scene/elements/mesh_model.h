#pragma once
// One polygon model (.EMD) with its transform; the map owns one per model file.

#include <cstdint>

#include "math/matrix.h"
#include "math/vector_types.h"
#include "platform/os/win_types.h"

struct IDirect3DDevice8;

class CMeshModel {
public:
    CMeshModel();

    HRESULT LoadModel(const char* fileName, uint8_t* buffer, uint32_t length);
    void LoadModelTextures();
    void SetModelPosition(float x, float y, float z);
    void SetModelScale(float sx, float sy, float sz);
    float ScaleModelToHeight(float height);
    void SetModelEulerAngles(float ax, float ay, float az);
    void SetModelRotationMatrix(const float matrix[16]);
    void DrawModel(IDirect3DDevice8* device);

    float animationLength;
    float keyStep;
    bool animationLoaded;
    float animationTime;
    int32_t boneCount;
    uint16_t meshCount;
    uint16_t materialCount;
    Vec3 placementPoint;
    Vec3 eulerAngles;
    int32_t eulerOrder;
    Mat4 rotation;
    Mat4 scaleMatrix;
    Mat4 world;
    bool dirty;
    Vec3 boxMax;
    Vec3 boxMin;
    float sx, sy, sz;
    Vec3 scaledHalfPositive;
    Vec3 scaledHalfNegative;
    bool hasAlphaMesh;
    int32_t alphaRef;
};
