// LoadScene: the whole valley from media pack 453, in one fixed order.

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "gfx/buffer_pool.h"
#include "gfx/texture_batch.h"
#include "media/media_pack.h"
#include "platform/d3dx8/shader_assembler.h"
#include "scene/elements/scene_pack_file.h"
#include "scene/nature_saver.h"
#include "scene/scene_random.h"
#include "scene/scene_texture_prefetch.h"
#include "shell/saver_app.h"
#include "shell/saver_entry.h"

namespace {

// Extracts Texture\<fileName> into the batch, which later loads it (a missing file leaves its
// record as it was). Returns its number in the batch.
int AddPackTexture(TextureBatch& batch, MediaPack* pack, const char* fileName) {
  char path[160];
  std::snprintf(path, sizeof path, "Texture\\%s", fileName);
  ScenePackFile file(path, pack);
  const uint32_t length = file.length();
  return batch.Add(file.Release(), length, fileName, "Texture\\");
}

}  // namespace

int CNatureSaver::ShowLoadingScreen(IDirect3DDevice8* device) {
  // The device and the texture store are ready: the scene's textures start preparing on the
  // worker threads while the loading picture is drawn. LoadScene ends the warm start.
  if (device) StartSceneTexturePrefetch(textureStore);
  return CSaverApp::ShowLoadingScreen(device);
}

int CNatureSaver::LoadScene(IDirect3DDevice8* device) {
  AwaitSceneTexturePrefetchQueue();
  // 1-3: the generator, the fade's pause timer, the pack.
  SeedSceneRandom(SaverRandomSeed());
  fadePauseTimer.timer = 0.0f;
  fadePauseTimer.period = 2.0f;
  MediaPack pack{};
  LoadMediaPack(&pack, kMediaPackScene);

  // 4: the camera tracks.
  {
    ScenePackFile file("Data/Cam_Tracks.evd", &pack);
    if (file.found()) {
      follower.LoadTracks(file.name(), file.data(), file.length());
      follower.MeasureTrack();
      follower.SelectTrack(0, 0);
    }
  }
  // 5: the river.
  {
    ScenePackFile file("Data/Road.erd", &pack);
    if (file.found()) {
      river.CreateRiverShader(device);
      river.LoadRiver(device, textureStore, file.name(), file.data(), file.length());
    }
  }
  // 6: the terrain.
  {
    ScenePackFile file("Data/Land.eld", &pack);
    if (file.found()) {
      terrain.LoadTerrain(device, file.name(), file.data(), file.length());
      terrain.LoadTerrainTextures(textureStore);
    }
  }
  // 7-8: the grass patches, then the grass with or without them.
  {
    ScenePackFile file("Data/grass.egr", &pack);
    if (file.found()) grass.LoadGrassPatches(device, file.name(), file.data(), file.length());
  }
  grass.BuildGrass(device, terrain, useMoreGrass);
  // 9: the billboard table.
  {
    ScenePackFile file("Data/Billboard.ebl", &pack);
    if (file.found()) billboards.LoadBillboards(device, file.name(), file.data(), file.length());
  }
  // 10-11: the map.
  map.follower = &follower;
  {
    ScenePackFile file("Data/Map.emp", &pack);
    if (file.found())
      map.LoadMap(bufferPool, textureStore, file.name(), file.data(), file.length());
  }
  map.displaySwitch = 0;
  // 12: the sun.
  sun.CreateSunQuad(device);
  sun.LoadSunTextures(textureStore);
  sun.azimuth = 45.0f;
  sun.elevation = 29.0f;
  sun.distance = 100.0f;
  log.Line("Sun Loaded.");
  // 13: the sky box.
  {
    ScenePackFile file("Data/SkyBox.esb", &pack);
    if (file.found()) {
      skyBox.BuildSkyBox(device, bufferPool);
      skyBox.LoadSkyBox(file.name(), file.data(), file.length());
      skyBox.LoadSkyBoxTextures(device, textureStore);
    }
  }
  log.Line("SkyBox Loaded.");
  // 14-15: the billboard quad and shader. Without a shader that assembles, the billboard pass
  // is skipped.
  billboards.FillBillboardQuad();
  {
    ScenePackFile file("shaders\\BillBoard.vsh", &pack);
    ID3DXBuffer* code = nullptr;
    if (file.found() &&
        SUCCEEDED(D3DXAssembleShader(file.data(), file.length(), 0, nullptr, &code, nullptr)) &&
        code) {
      DWORD handle = 0;
      if (SUCCEEDED(device->CreateVertexShader(kBillboardDeclaration,
                                               static_cast<const DWORD*>(code->GetBufferPointer()),
                                               &handle, 0)))
        billboards.shader = handle;
    }
    if (code) code->Release();
  }
  log.Line("VShader Loaded.");
  // 16: aim the camera.
  follower.SelectTrack(follower.currentTrack, 0);
  director.view.yaw = follower.yaw;
  director.view.pitch = follower.pitch;
  // 17-18: the waterfall and its first 200 spray particles.
  spray.LoadWaterfall(device);
  for (int i = 0; i < 200; ++i) {
    float r1 = SceneRandomFraction();
    float r2 = SceneRandomFraction();
    float r3 = SceneRandomFraction();
    float r4 = SceneRandomFraction();
    spray.AddSprayParticle(Vec3(33.0f, 28.0f, -7.0f + 5.0f * r1), 0.55f, -0.3f - 0.35f * r2, 0.0f,
                           0.0f, 1.5f, 2.5f + 0.5f * r3, 33.0f, 255.0f * r4, 29.0f);
  }
  // 19: the cross-fade's target.
  shotFade.CreateFadeTarget(device, bufferPool, presentParameters.BackBufferFormat,
                            presentParameters.AutoDepthStencilFormat);
  shotFade.direction = false;
  shotFade.speed = 30.0f;
  shotFade.alpha = 0.0f;
  // 20-24: every creature at the start of its track, standing still.
  int entries = map.entryCount < kMaxMapEntries ? map.entryCount : kMaxMapEntries;
  for (int i = 0; i < entries; ++i) map.entries[i].moving = false;
  map.displaySwitch = 0;
  map.creatureMotion = 0;
  follower.useTargets = false;
  for (int i = 0; i < entries; ++i) {
    MapEntry& entry = map.entries[i];
    if (entry.track == -1) continue;
    follower.SelectTrack(entry.track, entry.startSegment);
    entry.yaw = follower.yaw;
    entry.pitch = follower.pitch;
    entry.distance = 0.0f;
    entry.currentSegment = entry.startSegment;
  }
  follower.useTargets = true;
  // 25-27: the shots, and the first of them.
  director.Attach(&follower, &map, &CNatureSaver::CaptureShot, this);
  BuildShotPlaylist(&director.playlist, follower, map);
  director.StartShot();
  map.creatureMotion = 1;
  director.savedDistance = 0.0f;
  director.savedSegment = 0;
  // 28-30: textures, and the tree slots' buffers whether or not their textures exist. The
  // warm start is preparing every one of these already, so each file is loaded as soon as it
  // is extracted: the uncompressed cut-outs are in hand one at a time, not all at once.
  TextureBatch textures(textureStore);
  textures.Load(AddPackTexture(textures, &pack, "grass5.tga"), &grass.texture);
  textures.Load(AddPackTexture(textures, &pack, "smoke.tga"), &spray.smoke);
  for (int k = 0; k < kTreeKinds; ++k) {
    char name[32];
    std::snprintf(name, sizeof name, "tree0%i.tga", k);
    textures.Load(AddPackTexture(textures, &pack, name), &billboards.treeSlots[k].texture);
    bufferPool.CreateVB(billboards.treeSlots[k].buffer, kSceneVertex2Format,
                        billboards.TreeSlotVertices(k));
  }
  EndSceneTexturePrefetch();
  // 31-32.
  log.Line("Textures was Loaded.");
  log.Line("");
  return 0;
}
