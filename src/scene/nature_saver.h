#pragma once
// The screensaver's application class: the whole valley as member objects, its load order, the
// per-frame update and the fixed render order with the device states of every pass.

#include <cstdint>

#include "math/matrix.h"
#include "platform/d3d8/d3d8.h"
#include "scene/billboards.h"
#include "scene/camera_director.h"
#include "scene/early_start.h"
#include "scene/elements/river.h"
#include "scene/elements/scene_map.h"
#include "scene/elements/sky_box.h"
#include "scene/elements/spray_system.h"
#include "scene/elements/sun_flare.h"
#include "scene/elements/terrain.h"
#include "scene/grass.h"
#include "scene/scene_context.h"
#include "scene/scene_frame_state.h"
#include "scene/shot_fade.h"
#include "scene/track_follower.h"
#include "shell/saver_app.h"
#include "sound/scene_sounds.h"

constexpr bool kUseMoreGrassDefault = true;

// The stored settings the scene's sounds obey.
SceneSoundSettings SoundSettingsOf(const SaverSettings& settings);

class CNatureSaver : public CSaverApp {
 public:
  CNatureSaver();

  void SetDefaults() override;
  void ReadExtraSettings() override;
  bool WriteExtraSettings() override;
  void ResetExtraSettings() override;
  void InitExtraControls(HWND dialog) override;
  int OnExtraCommand(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) override;
  void InitSound() override;
  void FreeSound() override;
  HRESULT QueryShaderCaps() override;
  int SetDeviceStates(IDirect3DDevice8* device) override;
  int ShowLoadingScreen(IDirect3DDevice8* device) override;
  int LoadScene(IDirect3DDevice8* device) override;
  int FinishLoading(IDirect3DDevice8* device) override;
  int UpdateFrame(IDirect3DDevice8* device, float elapsedMs) override;
  int RenderFrame(IDirect3DDevice8* device) override;
  int FreeScene() override;
  void ReleaseDefaultPoolObjects() override;

  // Every element in its fixed order; between BeginScene and EndScene.
  void DrawScene(IDirect3DDevice8* device);
  // The states the models and creatures are drawn with.
  void SetModelPassStates(IDirect3DDevice8* device);
  // Captures the current view into the fade's texture (outside the frame's scene).
  void RenderSceneToFade(IDirect3DDevice8* device);

  // Scene members, in this order.
  SpraySystem spray;
  SunFlare sun;
  SkyBox skyBox;
  ShotFade shotFade;
  River river;
  SceneMap map;
  TrackFollower follower;
  CameraDirector director;
  Terrain terrain;
  Grass grass;
  Billboards billboards;
  CSceneSounds sceneSounds;  // the sound manager and the six positional effects' handles
  // The sounds' start: begun on its own thread as the models warm, finished by InitSound.
  EarlyStart soundStart;
  FadePauseTimer fadePauseTimer;
  // The buffer pool and texture store, the wind and the view frustum, shared by the elements.
  SceneContext sceneContext;

  bool useMoreGrass;

 private:
  static void CaptureShot(void* self);
  void BuildViewMatrix(IDirect3DDevice8* device, Mat4* view);
  void UploadFrameConstants(IDirect3DDevice8* device);
};
