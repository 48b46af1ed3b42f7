/*
 * Feeds billboard tables built in memory through loading, filling and drawing, then reads the
 * vertices and draw calls back from the trace device. The table and the quad are prepared first,
 * then each kind's slot gets a pool buffer, and the draw fills those buffers from the table.
 * Buffer size and table size are separate, so a fill has to respect both.
 */
#include "scene/billboards.h"
#include "scene/elements/element_fixture.h"

#include <iterator>

namespace {

// Each test gets a fresh fixture, so the slots and fillCounter carry nothing over from another
// test.
class BillboardTest : public ElementTest {
 protected:
  Billboards billboards;
};

TEST_F(BillboardTest, ColourAndSwayFollowKindAndScale) {
  // Equal sway bounds ask for an exact value; kinds 0 and 2 may fall anywhere from 0.75 to 1. For
  // the other kinds here, scales up to 4.9 sway by 0.25 and those from 5.0 not at all.
  struct Case {
    std::int32_t kind;
    float scale;
    DWORD colour;
    float swayLow, swayHigh;
  } cases[] = {
      {0, 2.0f, 0x46FFFFFF, 0.75f, 1.0f}, {2, 2.0f, 0x46FFFFFF, 0.75f, 1.0f},
      {3, 6.0f, 0x46FFFFFF, 0.0f, 0.0f},  {4, 4.9f, 0xFFFFFFFF, 0.25f, 0.25f},
      {5, 5.0f, 0xFFFFFFFF, 0.0f, 0.0f},  {7, 3.0f, 0x64FFFFFF, 0.25f, 0.25f},
      {9, 9.0f, 0x64FFFFFF, 0.0f, 0.0f},  {8, 1.0f, 0xFFFFFFFF, 0.25f, 0.25f},
  };
  FileImage f;
  // The extra one counts the kind 12 record appended after the cases.
  f.I32(static_cast<std::int32_t>(std::size(cases)) + 1);
  for (const Case& c : cases) f.F32(1).F32(2).F32(3).F32(c.scale).I32(c.kind);
  f.F32(0).F32(0).F32(0).F32(1).I32(12);  // a kind no slot draws
  billboards.LoadBillboards(device_, "Data/Billboard.ebl", f.data(), f.size());
  billboards.FillBillboardQuad();
  for (int k = 0; k < kTreeKinds; ++k)
    buffers_.CreateVB(billboards.treeSlots[k].buffer, kSceneVertex2Format, kTreeSlotVertices);
  billboards.shader = MakeShader(kBillboardDeclaration);
  billboards.DrawBillboards(device_, scene_);
  billboards.DrawBillboards(device_, scene_);  // the second pass only draws

  for (const Case& c : cases) {
    // A slot holds a pool handle, not the buffer itself. Each kind here has one billboard, so
    // vertices 0 and 5 are the ends of its only quad.
    auto v = Contents<SceneVertex2>(PoolBuffer(billboards.treeSlots[c.kind].buffer));
    EXPECT_EQ(2, billboards.treeSlots[c.kind].triangles);
    EXPECT_EQ(c.colour, v[0].color) << c.kind;
    EXPECT_EQ(c.scale, v[0].u1);
    EXPECT_GE(v[0].v1, c.swayLow) << c.kind;
    EXPECT_LE(v[0].v1, c.swayHigh) << c.kind;
    EXPECT_EQ(3.0f, v[5].normal.z);  // the billboard's position rides in the normal
    EXPECT_EQ(billboards.quad[5].position.y, v[5].position.y);
  }
  EXPECT_EQ(0, billboards.treeSlots[1].triangles);  // a kind with no billboards issues no draw
  // Eight kinds have a billboard and both passes draw them: 16 calls, with none for kind 12 or the
  // empty slots.
  EXPECT_EQ(2u * 8, Log().Count("DrawPrimitive"));
  EXPECT_EQ(2, billboards.fillCounter);
}

TEST_F(BillboardTest, SlotBuffersAreSizedToTheirKindAndFillsStayInside) {
  FileImage f;
  const std::int32_t kinds[] = {4, 4, 6, 4};
  f.I32(static_cast<std::int32_t>(std::size(kinds)));
  for (std::int32_t kind : kinds) f.F32(1).F32(2).F32(3).F32(2).I32(kind);
  billboards.LoadBillboards(device_, "Data/Billboard.ebl", f.data(), f.size());
  billboards.FillBillboardQuad();
  const struct {
    int kind, vertices;
  } sizes[] = {{4, 18}, {6, 6}, {1, 6}};  // a kind without billboards still gets one quad
  // Six vertices go to each billboard, so the three of kind 4 need 18.
  for (const auto& c : sizes) EXPECT_EQ(c.vertices, billboards.TreeSlotVertices(c.kind)) << c.kind;

  for (int k = 0; k < kTreeKinds; ++k)
    buffers_.CreateVB(billboards.treeSlots[k].buffer, kSceneVertex2Format,
                      billboards.TreeSlotVertices(k));
  // Done after the loop so that the short buffer takes the place of the full one in slot 4. Its 12
  // vertices hold two quads, hence 4 triangles where the table alone would give 6.
  buffers_.CreateVB(billboards.treeSlots[4].buffer, kSceneVertex2Format,
                    12);  // two of kind 4's three quads
  billboards.shader = MakeShader(kBillboardDeclaration);
  billboards.DrawBillboards(device_, scene_);
  EXPECT_EQ(4, billboards.treeSlots[4].triangles);  // what the buffer holds, not what the table has
  EXPECT_EQ(12u, Contents<SceneVertex2>(PoolBuffer(billboards.treeSlots[4].buffer)).size());
  EXPECT_EQ(2, billboards.treeSlots[6].triangles);
  EXPECT_EQ(0, billboards.treeSlots[1].triangles);
}

}  // namespace
