#pragma once
// The grass of one test on a small flat terrain of its own, drawn through a scene context that
// culls nothing unless the test says otherwise.

#include "scene/elements/element_fixture.h"
#include "scene/elements/terrain.h"
#include "scene/grass.h"
#include "scene/scene_context.h"

class GrassTest : public ElementTest {
 protected:
  void LoadFlatTerrain(Terrain& t) {
    // 100 x 100 flat ground at height 2, step 10.
    FileImage f;
    f.U32(1).Str("meadow.jpg").F32(100).F32(100).U32(11).U32(11);
    for (int r = 0; r < 11; ++r)
      for (int c = 0; c < 11; ++c) f.U32(1).F32(-50.0f + 10 * c).F32(2.0f).F32(50.0f - 10 * r);
    t.LoadTerrain(device_, "Data/Land.eld", f.data(), f.size());
  }
  void LoadPatches(const FileImage& f) {
    grass.LoadGrassPatches(device_, "Data/grass.egr", f.data(), f.size());
  }
  // One patch of eight blades on the flat ground.
  void BuildOnePatchOnFlatGround(Terrain& t) {
    LoadFlatTerrain(t);
    FileImage f;
    f.I32(1).F32(-20).F32(0).F32(-20).I32(8);
    LoadPatches(f);
    grass.BuildGrass(device_, t, false);
  }
  static constexpr DWORD kGrassShaderDeclaration[] = {0x20000000, 0x40020000, 0x40010007,
                                                      0xFFFFFFFF};
  int BladeCount() const {
    int n = 0;
    for (const GrassCell& cell : grass.cells) n += static_cast<int>(cell.blades.size());
    return n;
  }

  Grass grass;
  SceneContext scene{buffers_, textures_};
};
