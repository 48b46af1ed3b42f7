/*
 * Checks how CMeshModel turns a model file into vertex and index buffers and then into draws. Most
 * tests build a file image in memory, load it through the fixture's Load, and read back either the
 * model's fields, the bytes in the buffer pool or the calls the trace device recorded. The Euler
 * test needs no file and works on an empty model. Draw checks go through IndexedDraws, so their
 * positions follow drawing order and not mesh order.
 */
#include "scene/elements/mesh_model.h"

#include <cmath>

#include "math/frustum.h"
#include "platform/d3d8/trace/trace_resources.h"
#include "scene/elements/model_file_builder.h"
#include "scene/scene_context.h"

namespace {

class MeshModelTest : public ElementTest {
 protected:
  // The model receives its own malloc'd copy because the loader takes its buffer over. The
  // FileImage stays with the caller and may be a temporary.
  HRESULT Load(CMeshModel& model, const FileImage& file) {
    return model.LoadModel(buffers_, "Models\\test.EMD", OwnedCopy(file), file.size());
  }
  std::vector<TraceDraw> IndexedDraws() {
    std::vector<TraceDraw> out;
    for (const TraceDraw& d : device_->Draws())
      if (d.indexed) out.push_back(d);
    return out;
  }
};

TEST_F(MeshModelTest, BoxMeshKeepsOneVertexPerDistinctCorner) {
  CMeshModel model;
  ASSERT_EQ(S_OK, Load(model, ModelFile({{"Tree512.jpg"}}, {}, {BoxMesh()})));
  ASSERT_EQ(1, model.meshCount);
  const ModelMesh& mesh = model.meshes[0];
  // A corner is distinct by position, normal and texture coordinate together. Each of the 8 box
  // positions meets 3 faces with different normals, so 12 triangles with 36 corners reduce to 8 *
  // 3 = 24 vertices. The index buffer still holds all 36 corners at 2 bytes each.
  EXPECT_EQ(24u, mesh.unique.size());
  auto* ib = buffers_.indexBuffers[mesh.indexBuffer].buffer;
  ASSERT_EQ(72u, static_cast<TraceIndexBuffer*>(ib)->Bytes().size());  // 36 indices
  // First appearance order: the first face's corners are vertices 0, 1, 2.
  const auto* indices = static_cast<TraceIndexBuffer*>(ib);
  EXPECT_EQ(0, indices->Index(0));
  EXPECT_EQ(1, indices->Index(1));
  EXPECT_EQ(2, indices->Index(2));
  EXPECT_EQ(0, indices->Index(3));  // the second triangle of the quad reuses corner 0
  auto v = Contents<SceneVertex2>(PoolBuffer(mesh.vertexBuffer));
  ASSERT_EQ(24u, v.size());
  EXPECT_EQ(0xFFFFFFFFu, v[5].color);
  // BoxMesh writes a single coordinate channel, so the second set has no source and must read as
  // zero.
  EXPECT_EQ(0.0f, v[0].u1);
}

TEST_F(MeshModelTest, AlphaPassFollowsTheTextureName) {
  TestMesh bark = BoxMesh();
  bark.material = 0;
  TestMesh leaves = BoxMesh();
  leaves.material = 1;
  TestMesh plain = BoxMesh();
  plain.material = -1;
  CMeshModel model;
  // The address flags work in opposite senses on the two axes, which is why the materials use 1, 1
  // and 0, 0. A flag of 1 gives wrap in U but mirror in V, and 0 gives mirror in U but wrap in V.
  ASSERT_EQ(S_OK, Load(model, ModelFile({{"Tree512.jpg", 1, 1}, {"butterfly4.tga", 0, 0}}, {},
                                        {bark, leaves, plain})));
  EXPECT_FALSE(model.meshes[0].alpha);
  EXPECT_TRUE(model.meshes[1].alpha);
  EXPECT_FALSE(model.meshes[2].alpha);
  ASSERT_TRUE(model.hasAlphaMesh);
  model.alphaRef = 170;
  model.DrawModel(device_, scene_, kOpenViewFrustum);
  auto draws = IndexedDraws();
  // File order is bark, leaves, plain, but the leaves wait for the alpha pass. That makes draws[1]
  // mesh 2 and draws[2] mesh 1.
  ASSERT_EQ(3u, draws.size());
  // Pass 0: the bark (U wrapped, V mirrored), then the untextured mesh; pass 1: the leaves.
  EXPECT_EQ(FALSE, draws[0].RenderState(D3DRS_ALPHATESTENABLE));
  EXPECT_EQ(D3DTADDRESS_WRAP, draws[0].StageState(0, D3DTSS_ADDRESSU));
  EXPECT_EQ(D3DTADDRESS_MIRROR, draws[0].StageState(0, D3DTSS_ADDRESSV));
  EXPECT_EQ(0u, draws[1].textures[0]);
  EXPECT_EQ(TRUE, draws[2].RenderState(D3DRS_ALPHATESTENABLE));
  EXPECT_EQ(170u, draws[2].RenderState(D3DRS_ALPHAREF));
  EXPECT_EQ(D3DTADDRESS_MIRROR, draws[2].StageState(0, D3DTSS_ADDRESSU));
  EXPECT_EQ(D3DTADDRESS_WRAP, draws[2].StageState(0, D3DTSS_ADDRESSV));
  EXPECT_EQ(D3DTOP_SELECTARG1, draws[2].StageState(0, D3DTSS_ALPHAOP));
  // Afterwards the stage is back to wrapping and diffuse alpha, blending off.
  EXPECT_EQ(D3DTADDRESS_WRAP, device_->StageState(0, D3DTSS_ADDRESSV));
  EXPECT_EQ(D3DTOP_SELECTARG2, device_->StageState(0, D3DTSS_ALPHAOP));
  EXPECT_EQ(FALSE, device_->RenderState(D3DRS_ALPHABLENDENABLE));
}

TEST_F(MeshModelTest, OpaqueModelRunsOnePassAndTouchesNoAlphaState) {
  CMeshModel model;
  ASSERT_EQ(S_OK, Load(model, ModelFile({{"Rock.jpg"}}, {}, {BoxMesh(), BoxMesh()})));
  const auto mark = Log().Mark();
  model.DrawModel(device_, scene_, kOpenViewFrustum);
  // Only the calls made after the mark are copied into a log of their own, so states set during
  // loading cannot affect the counts below.
  TraceLog calls;
  for (const TraceCall& c : Log().Since(mark)) calls.Record(c);
  for (const auto& [state, value] : calls.RenderStates()) EXPECT_NE(D3DRS_ALPHATESTENABLE, state);
  EXPECT_EQ(2u, IndexedDraws().size());
  // One material: its addressing is set once for both meshes, then reset at the end.
  int addressU = 0;
  for (const auto& st : calls.TextureStageStates()) addressU += st.type == D3DTSS_ADDRESSU;
  EXPECT_EQ(2, addressU);
}

TEST_F(MeshModelTest, ScaleAndPlacementCentreTheBox) {
  CMeshModel model;
  ASSERT_EQ(S_OK, Load(model, ModelFile({{"Rock.jpg"}}, {}, {BoxMesh(0.0f, 11.9f)})));
  // The box is 11.9 high, so a height of 23.8 needs a factor of 2, applied to x and z as well.
  // Half the height, 5.95, scaled by 2 gives the 11.9 expected in scaledHalfPositive.y.
  EXPECT_FLOAT_EQ(2.0f, model.ScaleModelToHeight(23.8f));
  EXPECT_FLOAT_EQ(2.0f, model.sx);
  EXPECT_FLOAT_EQ(2.0f, model.sz);
  EXPECT_FLOAT_EQ(11.9f, model.scaledHalfPositive.y);

  CMeshModel tall;
  ASSERT_EQ(S_OK, Load(tall, ModelFile({{"Rock.jpg"}}, {}, {BoxMesh(0.0f, 10.0f)})));
  // The second position must replace the first and not add to it. With a box from 0 to 10, placing
  // at 5 gives the span 0 to 10, and placing at 0 gives -5 to 5.
  for (float placedY : {5.0f, 0.0f}) {
    tall.SetModelPosition(0, placedY, 0);
    tall.DrawModel(device_, scene_, kOpenViewFrustum);
    // The world transform of the draw takes the box's bottom and top to either side of the
    // placement point.
    const Mat4& w = tall.world;
    // Points are row vectors, so the translation sits in row 3. The model is not rotated, which
    // leaves only the y scale and the y translation to apply.
    const float bottom = 0.0f * w.m[1][1] + w.m[3][1];
    const float top = 10.0f * w.m[1][1] + w.m[3][1];
    EXPECT_FLOAT_EQ(placedY - 5.0f, bottom);
    EXPECT_FLOAT_EQ(placedY + 5.0f, top);
  }
}

TEST_F(MeshModelTest, EulerOrdersComposeAndAnUnknownOrderKeepsTheRotation) {
  CMeshModel model;
  model.eulerOrder = 0;
  // Only one angle is non-zero, so the result does not depend on the order of the three turns. At
  // 90 degrees c is 0 and s is 1, which puts -1 in row 1, column 2.
  model.SetModelEulerAngles(90.0f, 0.0f, 0.0f);
  // Rx has the rows (1, 0, 0), (0, c, -s), (0, s, c).
  EXPECT_NEAR(-1.0f, model.rotation.m[1][2], 1e-6f);
  model.eulerOrder = 5;
  model.SetModelEulerAngles(0.0f, 90.0f, 0.0f);
  EXPECT_NEAR(1.0f, model.rotation.m[0][2], 1e-6f);  // Ry row (c, 0, s)
  const Mat4 before = model.rotation;
  // Cleared by hand, so that the final check shows the call itself marks the model dirty even when
  // it leaves the rotation alone.
  model.dirty = false;
  model.eulerOrder = 6;
  model.SetModelEulerAngles(10.0f, 20.0f, 30.0f);
  EXPECT_EQ(0, std::memcmp(&before, &model.rotation, sizeof before));
  EXPECT_TRUE(model.dirty);
}

TEST_F(MeshModelTest, MeshesWithoutChannelsOrFaces) {
  TestMesh noUv = BoxMesh();
  // Both channel lists are cleared together because ModelFile reads channelIndices once for each
  // entry of channelCoordinates.
  noUv.channelCoordinates.clear();
  noUv.channelIndices.clear();
  TestMesh noFaces;
  noFaces.positions = {{0, -3, 0}, {0, 20, 0}};
  CMeshModel model;
  ASSERT_EQ(S_OK, Load(model, ModelFile({{"Rock.jpg"}}, {}, {noUv, noFaces})));
  auto v = Contents<SceneVertex2>(PoolBuffer(model.meshes[0].vertexBuffer));
  for (const SceneVertex2& vertex : v) {
    EXPECT_EQ(0.0f, vertex.u0);
    EXPECT_EQ(0.0f, vertex.v0);
  }
  // An index of -1 stands for no buffer, and the single draw counted at the end shows that such a
  // mesh is skipped.
  EXPECT_EQ(-1, model.meshes[1].vertexBuffer);
  EXPECT_TRUE(model.meshes[1].unique.empty());
  EXPECT_EQ(-3.0f, model.boxMin.y);  // its positions still count
  EXPECT_EQ(20.0f, model.boxMax.y);
  model.DrawModel(device_, scene_, kOpenViewFrustum);
  EXPECT_EQ(1u, IndexedDraws().size());
}

TEST_F(MeshModelTest, MalformedFilesLeaveTheModelEmpty) {
  TestMesh badFace = BoxMesh();
  badFace.facePositions[4] = 8;  // one past the positions
  TestMesh badUv = BoxMesh();
  badUv.channelIndices[0][0] = 99;
  TestMesh badMaterial = BoxMesh();
  badMaterial.material = 3;
  TestMesh badBone = BoxMesh();
  // All 8 positions link to bone 2, while the file built from this mesh has only bone 0.
  badBone.positionLinks.assign(8, {{2, 1.0f, {0, 0, 0}}});
  FileImage truncated = ModelFile({{"Rock.jpg"}}, {}, {BoxMesh()});
  // The box has no links, so its file ends in two zero link counts of 4 bytes each. Cutting 30
  // bytes removes both and runs 22 bytes into the texture indices.
  truncated.bytes.resize(truncated.bytes.size() - 30);
  FileImage wrongVersion = ModelFile({{"Rock.jpg"}}, {}, {BoxMesh()});
  // The tag fills bytes 0 to 3, so byte 4 is the first byte of the 16-bit version.
  wrongVersion.bytes[4] = 1;
  struct Case {
    const char* what;
    FileImage file;
  } cases[] = {
      {"face index", ModelFile({{"Rock.jpg"}}, {}, {badFace})},
      {"uv index", ModelFile({{"Rock.jpg"}}, {}, {badUv})},
      {"material index", ModelFile({{"Rock.jpg"}}, {}, {badMaterial})},
      {"bone index", ModelFile({{"Rock.jpg"}}, {"root"}, {badBone})},
      {"truncated", truncated},
      {"version", wrongVersion},
  };
  for (const Case& c : cases) {
    CMeshModel model;
    EXPECT_EQ(E_FAIL, Load(model, c.file)) << c.what;
    EXPECT_EQ(0, model.meshCount) << c.what;
    model.DrawModel(device_, scene_, kOpenViewFrustum);
  }
  EXPECT_TRUE(IndexedDraws().empty());
}

}  // namespace
