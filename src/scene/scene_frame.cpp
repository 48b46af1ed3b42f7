// One frame of the valley: the update (time, fade, creatures, wind, camera, view, constants,
// sounds) and the render (clear, scene, fade, overlay, present).

#include "gfx/device_frustum.h"
#include "gfx/overlay.h"
#include "math/frustum.h"
#include "math/view_matrix.h"
#include "platform/d3dx8/d3dx8_math.h"
#include "platform/os/win_api.h"
#include "scene/device_matrix.h"
#include "scene/nature_saver.h"
#include "scene/scene_random.h"

// Callback the constructor attaches to the director, with the saver itself as `self`. The picture
// is taken before the fade starts, so the fade has a captured view to show; without a device
// neither happens.
void CNatureSaver::CaptureShot(void* self) {
  CNatureSaver* saver = static_cast<CNatureSaver*>(self);
  if (!saver->device) return;
  saver->RenderSceneToFade(saver->device);
  saver->shotFade.StartFade();
}

// Yaw and pitch are in degrees: 0, 0 looks along +X, and yaw 90 along +Z. The matrix goes both to
// the caller and to the device, where later steps read it back.
void CNatureSaver::BuildViewMatrix(IDirect3DDevice8* device, Mat4* view) {
  const CameraView& camera = director.view;
  float yaw = camera.yaw * kDegreesToRadians;
  float pitch = camera.pitch * kDegreesToRadians;
  Vec3 direction(CosF(yaw) * CosF(pitch), SinF(pitch), SinF(yaw) * CosF(pitch));
  ViewMatrixLookAt(*view, camera.eye, Vec3Add(camera.eye, direction), Vec3(0.0f, 1.0f, 0.0f));
  SetDeviceTransform(device, D3DTS_VIEW, *view);
}

void CNatureSaver::UploadFrameConstants(IDirect3DDevice8* device) {
  const Vec4 c0(0.0f, 0.5f, 1.0f, 2.0f);
  device->SetVertexShaderConstant(0, &c0, 1);
  Mat4 combined;
  const Mat4 view = DeviceTransform(device, D3DTS_VIEW);
  const Mat4 projection = DeviceTransform(device, D3DTS_PROJECTION);
  D3DXMatrixMultiply(&combined, &view, &projection);
  // Fills registers 8 to 11, so register 10 must be written after it or its values would be lost.
  device->SetVertexShaderConstant(8, &combined, 4);
  Mat4 transposed;
  D3DXMatrixTranspose(&transposed, &combined);
  device->SetVertexShaderConstant(4, &transposed, 4);
  device->SetVertexShaderConstant(24, &transposed, 4);
  const Vec4 c10(1.0f, 1000.0f, 1000.0f, 0.0f);
  device->SetVertexShaderConstant(10, &c10, 1);
  const Vec4 c20(0.0f, 10.0f, 5.0f, 0.0f);
  device->SetVertexShaderConstant(20, &c20, 1);
}

int CNatureSaver::UpdateFrame(IDirect3DDevice8* device, float elapsedMs) {
  HRESULT hr = device->TestCooperativeLevel();
  // A lost device skips the whole update but reports success; one ready for reset restarts the
  // frame clock and returns its code.
  if (FAILED(hr)) {
    if (hr == D3DERR_DEVICELOST) return 0;
    if (hr == D3DERR_DEVICENOTRESET) frameClock.lastFrameTime = static_cast<float>(timeGetTime());
    return hr;
  }
  // One unit is 100 ms, so a 20 ms frame gives 0.2.
  const float dt = elapsedMs * 0.01f;

  fadePauseTimer.timer += dt;
  if (fadePauseTimer.timer > fadePauseTimer.period) {
    fadePauseTimer.timer = 0.0f;
    fadePauseTimer.period = 30.0f + 10.0f * SceneRandomFraction();
  }
  // The fade holds still for the first 2 units, 200 ms, of each timer cycle.
  if (fadePauseTimer.timer > 2.0f && !shotFade.direction && shotFade.alpha > 0.0f)
    shotFade.UpdateFade(dt);

  map.UpdateMap(dt);
  river.UpdateRiver(bufferPool, 0);

  sceneContext.windPhase = AdvanceWindPhase(sceneContext.windPhase, dt);
  const Vec4 wind(1.75f * sceneContext.windPhase, 0.0f, 0.0f, 0.0f);
  device->SetVertexShaderConstant(1, &wind, 1);

  director.Step(dt);

  // Follows the director's step so that the view, culling planes and constants all use this
  // frame's camera.
  Mat4 view;
  BuildViewMatrix(device, &view);
  ExtractFrustumPlanes(device, sceneContext.viewFrustum);
  UploadFrameConstants(device);

  if (settings.SFX) sceneSounds.Place(view);
  return 0;
}

int CNatureSaver::RenderFrame(IDirect3DDevice8* device) {
  device->BeginScene();
  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FF, 1.0f, 0);
  DrawScene(device);
  // Drawn over the scene but under the overlay.
  if (shotFade.alpha > 0.0f) {
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    shotFade.DrawFade(device, sceneContext);
  }
  DrawOverlay(*this, device);
  device->EndScene();
  device->Present(nullptr, nullptr, nullptr, nullptr);
  return 0;
}
