// The fixed render order of the valley with the device states around each pass, the device-state
// baseline, and the capture of the old view for the cross-fade.

#include <cmath>
#include <cstring>

#include "platform/d3dx8/d3dx8_math.h"
#include "scene/device_matrix.h"
#include "scene/nature_saver.h"

namespace {

DWORD FloatBits(float f) {
  DWORD bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

// c20..c24 of the billboard pass: cosine series, pi and friends, and the sway and sine series.
const Vec4 kBillboardSeries[5] = {
    Vec4(1.0f, -0.5f, 0.041f, -0.001388f),
    Vec4(3.1415927f, 0.15915494f, 6.2831855f, 10.5f),
    Vec4(5.0f, 1.0f, 2.0f, 0.75f),
    Vec4(0.15f, 0.25f, 7.0f, 0.75f),
    Vec4(1.0f, -1.0f / 6.0f, 1.0f / 120.0f, -1.0f / 5040.0f),
};

}  // namespace

void CNatureSaver::DrawScene(IDirect3DDevice8* d) {
  // 1: sky box.
  d->SetRenderState(D3DRS_LIGHTING, TRUE);
  d->SetRenderState(D3DRS_FOGENABLE, FALSE);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  d->SetRenderState(D3DRS_ZENABLE, FALSE);
  skyBox.DrawSkyBox(d, sceneContext, 0);

  // 2: sun glow.
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  sun.DrawSun(d, sceneContext, 1.0f);

  // 3: billboard trees.
  d->SetRenderState(D3DRS_ZENABLE, TRUE);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  d->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  d->SetRenderState(D3DRS_LIGHTING, FALSE);
  d->SetRenderState(D3DRS_ALPHAREF, 48);
  d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  {
    Mat4 view = DeviceTransform(d, D3DTS_VIEW);
    Mat4 projection = DeviceTransform(d, D3DTS_PROJECTION);
    Mat4 combined;
    Mat4 rotation = view;  // the view without its translation turns the quads to the camera
    rotation.m[3][0] = rotation.m[3][1] = rotation.m[3][2] = 0.0f;
    d->SetVertexShaderConstant(26, &rotation, 4);
    D3DXMatrixMultiply(&combined, &view, &projection);
    Mat4 transposed;
    D3DXMatrixTranspose(&transposed, &combined);
    d->SetVertexShaderConstant(4, &transposed, 4);
    const Vec4 wind(1.65f * sceneContext.windPhase, 0.0f, 0.0f, 0.0f);
    d->SetVertexShaderConstant(1, &wind, 1);
    const Vec4 c0(0.0f, 0.5f, 1.0f, 2.0f);
    d->SetVertexShaderConstant(0, &c0, 1);
    d->SetVertexShaderConstant(20, kBillboardSeries, 5);
  }
  billboards.DrawBillboards(d, sceneContext);
  {
    const Vec4 wind(sceneContext.windPhase, 0.0f, 0.0f, 0.0f);
    d->SetVertexShaderConstant(1, &wind, 1);
  }

  // 4: models and creatures.
  SetModelPassStates(d);
  map.DrawMap(d, sceneContext);

  // 5: terrain.
  d->SetRenderState(D3DRS_AMBIENT, 0xFF191919);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  d->SetRenderState(D3DRS_LIGHTING, FALSE);
  d->SetRenderState(D3DRS_ZENABLE, TRUE);
  d->SetRenderState(D3DRS_FOGENABLE, FALSE);
  d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  d->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  terrain.RenderTerrain(d, sceneContext);

  // 6: river.
  d->SetRenderState(D3DRS_LIGHTING, TRUE);
  d->SetVertexShader(kSceneVertexFormat);
  d->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
  d->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  d->SetRenderState(D3DRS_ZENABLE, TRUE);
  d->SetRenderState(D3DRS_AMBIENT, 0xFF4B4B4B);
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  {
    Mat4 texture = Mat4Identity();
    texture.m[0][0] = 0.5f;
    texture.m[1][1] = -0.5f;
    texture.m[3][0] = 0.5f;
    texture.m[3][1] = 0.5f;
    SetDeviceTransform(d, D3DTS_TEXTURE0, texture);
  }
  d->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
  d->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
  river.DrawRiver(d, sceneContext);

  // 7: waterfall spray (sets its own constants, blending and depth writes).
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  d->SetRenderState(D3DRS_LIGHTING, FALSE);
  spray.DrawSpray(d, sceneContext);

  // 8: grass.
  d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  d->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
  d->SetRenderState(D3DRS_ALPHAREF, 48);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  d->SetRenderState(D3DRS_LIGHTING, FALSE);
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  grass.DrawGrass(d, sceneContext);

  // 9: sun corona and lens flare.
  d->SetRenderState(D3DRS_AMBIENT, 0xFFFFFFFF);
  d->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  d->SetRenderState(D3DRS_LIGHTING, FALSE);
  d->SetRenderState(D3DRS_ZENABLE, FALSE);
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  sun.DrawSunFlare(d, sceneContext, 1.0f);

  // 10.
  d->SetRenderState(D3DRS_ZENABLE, TRUE);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
}

void CNatureSaver::SetModelPassStates(IDirect3DDevice8* d) {
  d->SetRenderState(D3DRS_LIGHTING, TRUE);
  d->SetRenderState(D3DRS_ZENABLE, TRUE);
  d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  d->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  d->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
  d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  d->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
  d->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
  d->SetTexture(1, nullptr);
  d->SetRenderState(D3DRS_AMBIENT, 0xFF191919);
}

// Loading ends with every model drawn once, off screen, with the states its pass uses: the
// device builds each material's program behind the loading picture instead of in the frame
// where the model first comes into view. The draws land in one pixel: what is built depends on
// the states, not on the viewport, and a software rasteriser would otherwise fill every model
// at full size for a picture nobody sees. The first frame clears that pixel.
int CNatureSaver::FinishLoading(IDirect3DDevice8* d) {
  if (!d) return 0;
  // The sounds need neither the device nor the generator: they open and load on their own
  // thread while the models are warmed, and InitSound logs their line where it is due. Not
  // sooner: beside the textures' passing buffers their own would raise the process's peak.
  soundStart.Start(
      [this] { sceneSounds.Init(SoundSettingsOf(settings), nullptr, windows.mainWindow); });
  // DrawEveryModel culls nothing: the frame's view frustum is neither read nor changed.
  d->BeginScene();
  D3DVIEWPORT8 frameViewport{};
  const bool viewportKnown = SUCCEEDED(d->GetViewport(&frameViewport));
  if (viewportKnown) {
    D3DVIEWPORT8 onePixel = frameViewport;
    onePixel.Width = onePixel.Height = 1;
    d->SetViewport(&onePixel);
  }
  SetModelPassStates(d);
  map.DrawEveryModel(d, sceneContext);
  if (viewportKnown) d->SetViewport(&frameViewport);
  d->EndScene();
  return 0;
}

void CNatureSaver::RenderSceneToFade(IDirect3DDevice8* d) {
  if (!shotFade.enabled) return;
  d->BeginScene();
  IDirect3DSurface8* oldTarget = nullptr;
  IDirect3DSurface8* oldDepth = nullptr;
  IDirect3DSurface8* fadeSurface = nullptr;
  d->GetRenderTarget(&oldTarget);
  d->GetDepthStencilSurface(&oldDepth);
  // Without the fade's own surface the scene would land on the back buffer: the change is a cut.
  if (SUCCEEDED(shotFade.texture->GetSurfaceLevel(0, &fadeSurface)) && fadeSurface &&
      SUCCEEDED(d->SetRenderTarget(fadeSurface, shotFade.depth))) {
    // The colour target is not cleared: the sky box covers it.
    d->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    DrawScene(d);
    d->SetRenderTarget(oldTarget, oldDepth);
  }
  d->EndScene();
  if (fadeSurface) fadeSurface->Release();
  if (oldTarget) oldTarget->Release();
  if (oldDepth) oldDepth->Release();
}

int CNatureSaver::SetDeviceStates(IDirect3DDevice8* d) {
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  d->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);

  d->SetRenderState(D3DRS_FOGSTART, FloatBits(0.0f));
  d->SetRenderState(D3DRS_FOGEND, FloatBits(2200.0f));
  d->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_NONE);
  d->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
  d->SetRenderState(D3DRS_FOGCOLOR, 0xFFA0A0A0);

  d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  d->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
  d->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
  d->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);

  d->SetRenderState(D3DRS_ALPHAREF, 48);
  d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);

  for (DWORD stage = 0; stage < 2; ++stage) {
    d->SetTextureStageState(stage, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    d->SetTextureStageState(stage, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
    d->SetTextureStageState(stage, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    d->SetTextureStageState(stage, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
    d->SetTextureStageState(stage, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
  }

  d->SetRenderState(D3DRS_DITHERENABLE, TRUE);
  d->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
  d->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
  d->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
  d->SetRenderState(D3DRS_ZENABLE, TRUE);
  d->SetRenderState(D3DRS_LIGHTING, FALSE);

  D3DMATERIAL8 material{};
  material.Diffuse = {0.95f, 0.95f, 0.95f, 1.0f};
  material.Ambient = {0.65f, 0.65f, 0.65f, 1.0f};
  material.Specular = {1.0f, 1.0f, 1.0f, 1.0f};
  material.Emissive = {0.0f, 0.0f, 0.0f, 0.0f};
  material.Power = 200.0f;
  d->SetMaterial(&material);

  D3DLIGHT8 light{};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse = {0.95f, 0.95f, 0.95f, 0.0f};
  light.Specular = {0.9f, 0.9f, 0.9f, 0.0f};
  light.Ambient = {0.65f, 0.65f, 0.65f, 0.0f};
  light.Position = {261.4f, 55.3f, 265.5f};
  light.Direction = {-0.5f, -0.75f, -0.5f};
  light.Range = 250.0f;
  light.Falloff = 0.0f;
  light.Attenuation0 = 0.5f;
  light.Attenuation1 = 0.01f;
  light.Attenuation2 = 0.0001f;
  light.Theta = 0.0f;
  light.Phi = 0.0f;
  d->SetLight(0, &light);
  d->LightEnable(0, TRUE);
  d->SetRenderState(D3DRS_LIGHTING, TRUE);

  Mat4 world = Mat4Identity();
  SetDeviceTransform(d, D3DTS_WORLD, world);

  const float nearPlane = 0.05f, farPlane = 300.0f;
  Mat4 projection = Mat4Identity();
  projection.m[0][0] = 1.0f / static_cast<float>(std::tan(0.94247776f / 2.0f));
  projection.m[1][1] = 1.0f / static_cast<float>(std::tan(0.7679449f / 2.0f));
  projection.m[2][2] = farPlane / (farPlane - nearPlane);
  projection.m[2][3] = 1.0f;
  projection.m[3][2] = -nearPlane * farPlane / (farPlane - nearPlane);
  // m[3][3] keeps the identity's 1: the shipped shaders and the sky box rely on it.
  SetDeviceTransform(d, D3DTS_PROJECTION, projection);

  for (DWORD stage = 0; stage < 4; ++stage) {
    d->SetTextureStageState(stage, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    d->SetTextureStageState(stage, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
  }
  d->SetRenderState(D3DRS_ZENABLE, FALSE);
  d->SetRenderState(D3DRS_LIGHTING, FALSE);

  // The cross-fade's default-pool target was released before a device reset: make it again.
  shotFade.RestoreFadeTarget(d, bufferPool);
  return 0;
}

HRESULT CNatureSaver::QueryShaderCaps() {
  D3DCAPS8 caps{};
  IDirect3D8* d3d = deviceList.d3d;
  if (!d3d) return E_FAIL;
  return d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps);
}
