/*
 * Exercises the tracing Direct3D 8 device, which draws nothing to look at but checks calls as a
 * driver would and records them. A TraceEnvironment has to exist before Direct3DCreate8 returns an
 * object; through it the tests then read the call log, the current device's state, its recorded
 * draws and the live objects, or configure failures. The fixture supplies an environment with a
 * device already created, while the plain tests build their own to control what exists before
 * creation.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/d3d8/d3d8.h"
#include "platform/d3d8/device_state_defaults.h"
#include "platform/d3d8/trace/trace_environment.h"
#include "platform/d3d8/vs11_tokens.h"
#include "support/device_setup.h"

namespace {

D3DPRESENT_PARAMETERS Parameters(UINT width = 800, UINT height = 600) {
  return PresentParameters(width, height, D3DFMT_D16, FALSE);
}

// The environment is a member, so it is in place before SetUp creates the Direct3D object and
// outlives the releases in TearDown.
class TraceDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    d3d = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    D3DPRESENT_PARAMETERS p = Parameters();
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p,
                                &device),
              D3D_OK);
  }
  // Tests release what they create themselves. The null checks matter when SetUp stopped at a
  // failed assertion, since TearDown still runs then.
  void TearDown() override {
    if (device != nullptr) device->Release();
    if (d3d != nullptr) d3d->Release();
  }

  // A managed buffer for `count` separate triangles, its contents left unset; the caller releases
  // it. The default FVF 0x144 has 28 bytes a vertex (position with rhw 16, colour 4, one texture
  // coordinate pair 8), so one triangle takes 84 bytes.
  IDirect3DVertexBuffer8* Triangles(UINT count, DWORD fvf = 0x144) {
    IDirect3DVertexBuffer8* vb = nullptr;
    EXPECT_EQ(
        device->CreateVertexBuffer(3 * count * FvfVertexSize(fvf), 0, fvf, D3DPOOL_MANAGED, &vb),
        D3D_OK);
    return vb;
  }

  TraceEnvironment trace;
  IDirect3D8* d3d = nullptr;
  IDirect3DDevice8* device = nullptr;
};

TEST(Direct3DCreate8Test, ReturnsNullWithoutFactoryOrWithWrongVersion) {
  // Must come before the environment below is constructed: this is the case with no factory.
  EXPECT_EQ(Direct3DCreate8(D3D_SDK_VERSION), nullptr);
  TraceEnvironment trace;
  EXPECT_EQ(Direct3DCreate8(219), nullptr);
  IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
  ASSERT_NE(d3d, nullptr);
  d3d->Release();
  trace.SetDirect3DMissing(true);
  EXPECT_EQ(Direct3DCreate8(D3D_SDK_VERSION), nullptr);
}

TEST_F(TraceDeviceTest, LogsCallsInOrderWithArguments) {
  // The mark leaves out whatever was logged before it, so the count of three covers just the calls
  // made here.
  const std::size_t mark = trace.Log().Mark();
  device->SetRenderState(D3DRS_ZENABLE, FALSE);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FF, 1.0f, 0);
  const std::vector<TraceCall> calls = trace.Log().Since(mark);
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].Text(), "SetRenderState(7, 0)");
  EXPECT_EQ(calls[1].Text(), "SetTextureStageState(0, 4, 4)");
  EXPECT_EQ(calls[2].name, "Clear");
  // The rectangle pointer is not among the logged arguments: the count is argument 0, the flags 1,
  // the colour 2 and the depth 3.
  EXPECT_EQ(calls[2].Arg(1), D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);
  EXPECT_EQ(calls[2].Arg(2), 0xFF0000FFu);
  EXPECT_FLOAT_EQ(calls[2].ArgFloat(3), 1.0f);
  EXPECT_EQ(trace.Log().RenderStates().back(), std::make_pair(DWORD{D3DRS_ZENABLE}, DWORD{0}));
}

TEST_F(TraceDeviceTest, NewDeviceHasDocumentedDefaults) {
  TraceDevice* d = trace.Device();
  ASSERT_EQ(d, device);
  EXPECT_EQ(d->RenderState(D3DRS_ZENABLE), D3DZB_TRUE);  // automatic depth buffer
  EXPECT_EQ(d->RenderState(D3DRS_CULLMODE), D3DCULL_CCW);
  EXPECT_EQ(d->RenderState(D3DRS_LIGHTING), TRUE);
  EXPECT_EQ(d->RenderState(D3DRS_SRCBLEND), D3DBLEND_ONE);
  EXPECT_EQ(d->RenderState(D3DRS_DESTBLEND), D3DBLEND_ZERO);
  EXPECT_EQ(d->StageState(0, D3DTSS_COLOROP), D3DTOP_MODULATE);
  EXPECT_EQ(d->StageState(1, D3DTSS_COLOROP), D3DTOP_DISABLE);
  // By default each stage reads the coordinate set of its own number, hence 1 here and not 0.
  EXPECT_EQ(d->StageState(1, D3DTSS_TEXCOORDINDEX), 1u);
  D3DVIEWPORT8 vp{};
  ASSERT_EQ(device->GetViewport(&vp), D3D_OK);
  EXPECT_EQ(vp.Width, 800u);
  EXPECT_EQ(vp.Height, 600u);
}

TEST_F(TraceDeviceTest, BufferLockGivesRealMemoryKeptAcrossLocks) {
  IDirect3DVertexBuffer8* vb = Triangles(1);
  BYTE* data = nullptr;
  // A size of 0 locks the whole buffer.
  ASSERT_EQ(vb->Lock(0, 0, &data, 0), D3D_OK);
  std::memset(data, 0xAB, 84);
  EXPECT_EQ(vb->Lock(0, 0, &data, 0), D3DERR_INVALIDCALL);  // already locked
  ASSERT_EQ(vb->Unlock(), D3D_OK);
  EXPECT_EQ(vb->Unlock(), D3DERR_INVALIDCALL);
  // Bytes 80 to 83, exactly up to the end of the 84. data[3] is byte 83, the last one filled under
  // the first lock.
  ASSERT_EQ(vb->Lock(80, 4, &data, 0), D3D_OK);
  EXPECT_EQ(data[3], 0xAB);
  vb->Unlock();
  EXPECT_EQ(vb->Lock(80, 8, &data, 0), D3DERR_INVALIDCALL);  // past the end
  vb->Release();
}

TEST_F(TraceDeviceTest, DrawsAreCheckedAgainstSceneAndBuffers) {
  IDirect3DVertexBuffer8* vb = Triangles(2);
  device->SetVertexShader(0x144);
  device->SetStreamSource(0, vb, 28);
  EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), D3DERR_INVALIDCALL);  // no scene
  device->BeginScene();
  struct Case {
    D3DPRIMITIVETYPE type;
    UINT start, count;
    HRESULT expected;
  };
  // A list needs 3 vertices per triangle and a strip count + 2, so the 6 in the buffer allow a
  // strip of 4 but not of 5, which would need 7. A draw of no primitives is refused too.
  const Case cases[] = {
      {D3DPT_TRIANGLELIST, 0, 2, D3D_OK},              // 6 vertices of 6
      {D3DPT_TRIANGLELIST, 1, 2, D3DERR_INVALIDCALL},  // reads vertex 6
      {D3DPT_TRIANGLESTRIP, 0, 4, D3D_OK},
      {D3DPT_TRIANGLESTRIP, 0, 5, D3DERR_INVALIDCALL},
      {D3DPT_TRIANGLELIST, 0, 0, D3DERR_INVALIDCALL},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(device->DrawPrimitive(c.type, c.start, c.count), c.expected)
        << c.type << " " << c.start << " " << c.count;
  }
  device->EndScene();
  // Only the two accepted draws are recorded; the refused ones, including the one before
  // BeginScene, leave nothing.
  ASSERT_EQ(trace.Device()->Draws().size(), 2u);
  EXPECT_EQ(trace.Device()->Draws()[0].stride0, 28u);
  vb->Release();
}

TEST_F(TraceDeviceTest, DrawRecordsTheStateInForce) {
  IDirect3DVertexBuffer8* vb = Triangles(1);
  IDirect3DTexture8* tex = nullptr;
  ASSERT_EQ(device->CreateTexture(8, 8, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex), D3D_OK);
  device->SetVertexShader(0x144);
  device->SetStreamSource(0, vb, 28);
  device->SetTexture(0, tex);
  device->SetRenderState(D3DRS_ALPHAREF, 48);
  device->BeginScene();
  device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1);
  // Changed after the draw on purpose: the record must still say 48, so it has to hold the state
  // as it was at the call and not look it up later.
  device->SetRenderState(D3DRS_ALPHAREF, 0);
  device->EndScene();
  const TraceDraw& draw = trace.Device()->Draws().at(0);
  EXPECT_EQ(draw.RenderState(D3DRS_ALPHAREF), 48u);
  EXPECT_EQ(draw.textures[0], static_cast<TraceTexture*>(tex)->TraceId());
  // callIndex ties the draw to its entry in the full log.
  EXPECT_EQ(trace.Log().Calls()[draw.callIndex].name, "DrawPrimitive");
  tex->Release();
  vb->Release();
}

TEST_F(TraceDeviceTest, IndexedDrawRejectsIndicesOutsideTheStatedRange) {
  IDirect3DVertexBuffer8* vb = Triangles(2);  // 6 vertices
  IDirect3DIndexBuffer8* ib = nullptr;
  ASSERT_EQ(device->CreateIndexBuffer(6 * 2, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib), D3D_OK);
  BYTE* data = nullptr;
  ib->Lock(0, 0, &data, 0);
  const WORD indices[6] = {0, 1, 2, 2, 1, 5};
  std::memcpy(data, indices, sizeof indices);
  ib->Unlock();
  device->SetVertexShader(0x144);
  device->SetStreamSource(0, vb, 28);
  device->SetIndices(ib, 0);
  device->BeginScene();
  // The third and fourth arguments are the vertex count and the start index. Six vertices from 0
  // cover the highest index, 5.
  EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 6, 0, 2), D3D_OK);
  // Five vertices cover indices 0 to 4 only, and the last index is 5.
  EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 5, 0, 2), D3DERR_INVALIDCALL);
  // Two triangles from index 3 would read indices 3 to 8 of a buffer holding 6.
  EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 6, 3, 2), D3DERR_INVALIDCALL);
  device->EndScene();
  ib->Release();
  vb->Release();
}

TEST_F(TraceDeviceTest, TextureHasFullMipChainWithLockableLevels) {
  IDirect3DTexture8* tex = nullptr;
  // Zero levels asks for the full chain: 64x16, 32x8, 16x4, 8x2, 4x1, 2x1 and 1x1, which is seven.
  // Each side halves but stops at 1.
  ASSERT_EQ(device->CreateTexture(64, 16, 0, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED, &tex), D3D_OK);
  EXPECT_EQ(tex->GetLevelCount(), 7u);
  D3DSURFACE_DESC desc{};
  tex->GetLevelDesc(6, &desc);
  EXPECT_EQ(desc.Width, 1u);
  EXPECT_EQ(desc.Height, 1u);
  D3DLOCKED_RECT rect{};
  ASSERT_EQ(tex->LockRect(2, &rect, nullptr, 0), D3D_OK);
  EXPECT_EQ(rect.Pitch, 32);  // 16 pixels of 2 bytes
  tex->UnlockRect(2);
  EXPECT_EQ(tex->LockRect(7, &rect, nullptr, 0), D3DERR_INVALIDCALL);
  tex->Release();
}

TEST_F(TraceDeviceTest, RenderTargetSwapKeepsReferencesStraight) {
  IDirect3DTexture8* target = nullptr;
  ASSERT_EQ(device->CreateTexture(256, 256, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8,
                                  D3DPOOL_DEFAULT, &target),
            D3D_OK);
  IDirect3DSurface8* depth = nullptr;
  ASSERT_EQ(device->CreateDepthStencilSurface(256, 256, D3DFMT_D16, D3DMULTISAMPLE_NONE, &depth),
            D3D_OK);
  IDirect3DSurface8 *oldTarget = nullptr, *oldDepth = nullptr, *level = nullptr;
  // Each getter hands out a reference of its own, which is why every one of these surfaces is
  // released below.
  device->GetRenderTarget(&oldTarget);
  device->GetDepthStencilSurface(&oldDepth);
  target->GetSurfaceLevel(0, &level);
  ASSERT_EQ(device->SetRenderTarget(level, depth), D3D_OK);
  EXPECT_EQ(trace.Device()->CurrentRenderTarget(), level);
  D3DVIEWPORT8 vp{};
  device->GetViewport(&vp);
  // Setting a render target also resets the viewport to the whole of the new target.
  EXPECT_EQ(vp.Width, 256u);
  // The device's own 800x600 back buffer cannot use the 256x256 depth surface.
  EXPECT_EQ(device->SetRenderTarget(oldTarget, depth), D3DERR_INVALIDCALL);
  // The device's own surfaces go back before the releases, so that it no longer holds the
  // texture's level or the new depth surface when the live objects are counted.
  ASSERT_EQ(device->SetRenderTarget(oldTarget, oldDepth), D3D_OK);
  level->Release();
  oldTarget->Release();
  oldDepth->Release();
  depth->Release();
  target->Release();
  // Only the device and its Direct3D object (and the device's own surfaces) remain.
  for (const std::string& kind : trace.LiveObjects()) {
    EXPECT_TRUE(kind == "Device" || kind == "Direct3D" || kind == "Surface") << kind;
  }
  // The Direct3D object, the device, its back buffer and its depth surface. A reference leaked or
  // dropped once too often in the swap would change the number.
  EXPECT_EQ(trace.LiveCount(), 4u);
}

// Loss goes through two stages: while the device is lost even Reset fails, and only once reset is
// allowed does TestCooperativeLevel report that one is needed. A successful Reset takes the new
// size and puts the states back to their defaults.
TEST_F(TraceDeviceTest, DeviceLossLostThenNotResetThenBackWithDefaultsAfterReset) {
  TraceDevice* d = trace.Device();
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  IDirect3DVertexBuffer8* vb = Triangles(1);
  d->LoseDevice();
  EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
  EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  D3DPRESENT_PARAMETERS p = Parameters(640, 480);
  EXPECT_EQ(device->Reset(&p), D3DERR_DEVICELOST);
  d->AllowReset();
  EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  ASSERT_EQ(device->Reset(&p), D3D_OK);
  EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
  EXPECT_EQ(d->RenderState(D3DRS_LIGHTING), TRUE);
  EXPECT_EQ(d->Viewport().Width, 640u);
  BYTE* data = nullptr;
  EXPECT_EQ(vb->Lock(0, 0, &data, 0), D3D_OK);  // managed buffers survive
  vb->Unlock();
  vb->Release();
}

TEST_F(TraceDeviceTest, VertexShaderFromDeclarationAndTokens) {
  const DWORD declaration[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3),
                               D3DVSD_REG(7, D3DVSDT_FLOAT2), D3DVSD_END()};
  // The program is m4x4 oPos, v0, c4 followed by mov oT0, v7, reading just the two registers
  // declared above.
  const DWORD function[] = {vs11::kVersionToken,
                            vs11::EncodeInstruction(vs11::kM4x4),
                            vs11::EncodeDest(vs11::kRegRastOut, 0),
                            vs11::EncodeSource(vs11::kRegInput, 0),
                            vs11::EncodeSource(vs11::kRegConst, 4),
                            vs11::EncodeInstruction(vs11::kMov),
                            vs11::EncodeDest(vs11::kRegTexCrdOut, 0),
                            vs11::EncodeSource(vs11::kRegInput, 7),
                            vs11::kEndToken};
  DWORD handle = 0;
  ASSERT_EQ(device->CreateVertexShader(declaration, function, &handle, 0), D3D_OK);
  EXPECT_TRUE(IsVertexShaderHandle(handle));
  const TraceVertexShader* shader = trace.Device()->Shader(handle);
  ASSERT_NE(shader, nullptr);
  // The stored copies keep every token, the version and end tokens included.
  EXPECT_EQ(shader->function.size(), std::size(function));
  EXPECT_EQ(shader->declaration.size(), std::size(declaration));
  EXPECT_EQ(device->SetVertexShader(handle), D3D_OK);
  // Adding 2 keeps the lowest bit, which in Direct3D 8 tells a shader handle from an FVF code, so
  // this is an unknown handle and not a vertex format.
  EXPECT_EQ(device->SetVertexShader(handle + 2), D3DERR_INVALIDCALL);

  // The end token is present here; what is irregular is input register 0 being declared twice.
  const DWORD unterminated[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3),
                                D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_END()};
  EXPECT_EQ(device->CreateVertexShader(unterminated, function, &handle, 0), D3DERR_INVALIDCALL);
  const DWORD badFunction[] = {vs11::kVersionToken, 77u, vs11::kEndToken};
  EXPECT_EQ(device->CreateVertexShader(declaration, badFunction, &handle, 0), D3DERR_INVALIDCALL);
}

TEST_F(TraceDeviceTest, ConstantsAreStoredAndBoundedToNinetySixRegisters) {
  const float values[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // Fills c94 and c95, the last two registers, so the eighth value lands in c95's fourth
  // component. Starting at 95, the same two would reach c96, past the end.
  ASSERT_EQ(device->SetVertexShaderConstant(94, values, 2), D3D_OK);
  EXPECT_EQ(trace.Device()->Constant(95)[3], 8.0f);
  EXPECT_EQ(device->SetVertexShaderConstant(95, values, 2), D3DERR_INVALIDCALL);
  // The log keeps the values passed as well: two registers of four floats.
  EXPECT_EQ(trace.Log().Named("SetVertexShaderConstant")[0].data.size(), 8u);
}

TEST(TraceDirect3DTest, ConfiguredChecksAndCreationsFail) {
  TraceEnvironment trace;
  trace.Config().failDepthMatchFormats = {D3DFMT_D32};
  trace.Config().failMultiSampleTypes = {D3DMULTISAMPLE_4_SAMPLES};
  // A countdown, not a switch: the first CreateDevice fails and leaves the pointer null, and the
  // second succeeds.
  trace.Config().createDeviceFailures = 1;
  trace.Config().adapters[0].desktopModeFails = true;
  IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
  D3DDISPLAYMODE mode{};
  EXPECT_TRUE(FAILED(d3d->GetAdapterDisplayMode(0, &mode)));
  EXPECT_EQ(
      d3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_D32),
      D3DERR_NOTAVAILABLE);
  EXPECT_EQ(
      d3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_D16),
      D3D_OK);
  EXPECT_TRUE(FAILED(d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, FALSE,
                                                     D3DMULTISAMPLE_4_SAMPLES)));
  EXPECT_EQ(d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, FALSE,
                                            D3DMULTISAMPLE_2_SAMPLES),
            D3D_OK);
  D3DPRESENT_PARAMETERS p = Parameters();
  IDirect3DDevice8* device = nullptr;
  EXPECT_TRUE(FAILED(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &p, &device)));
  EXPECT_EQ(device, nullptr);
  ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &p, &device), D3D_OK);

  // One more texture may be created before creation starts to fail.
  trace.Config().texturesBeforeFailure = 1;
  IDirect3DTexture8* a = nullptr;
  IDirect3DTexture8* b = nullptr;
  EXPECT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &a), D3D_OK);
  EXPECT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &b),
            D3DERR_OUTOFVIDEOMEMORY);
  EXPECT_EQ(b, nullptr);

  // The general hook fails anything a test names.
  trace.Config().failWhen = [](const TraceCall& call) {
    return call.name == "SetRenderState" && call.Arg(0) == D3DRS_FOGENABLE ? E_FAIL : S_OK;
  };
  EXPECT_EQ(device->SetRenderState(D3DRS_FOGENABLE, TRUE), E_FAIL);
  // A failed call leaves the device's state alone but is still logged, with its error as the
  // result.
  EXPECT_EQ(trace.Device()->RenderState(D3DRS_FOGENABLE), FALSE);
  EXPECT_EQ(trace.Log().Calls().back().result, E_FAIL);

  a->Release();
  device->Release();
  d3d->Release();
  // The failed creations must leave no objects behind either.
  EXPECT_TRUE(trace.LiveObjects().empty());
}

TEST(TraceDirect3DTest, EnumeratesConfiguredAdaptersAndModes) {
  TraceEnvironment trace;
  TraceAdapter second = DefaultTraceAdapter();
  second.modes = {D3DDISPLAYMODE{1920, 1080, 60, D3DFMT_X8R8G8B8}};
  second.caps.MaxTextureWidth = 256;
  // Added before Direct3DCreate8, and numbered after the default adapter, so it is adapter 1.
  trace.Config().adapters.push_back(second);
  IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
  ASSERT_EQ(d3d->GetAdapterCount(), 2u);
  EXPECT_EQ(d3d->GetAdapterModeCount(1), 1u);
  D3DDISPLAYMODE mode{};
  ASSERT_EQ(d3d->EnumAdapterModes(1, 0, &mode), D3D_OK);
  EXPECT_EQ(mode.Width, 1920u);
  // The adapter has one mode, so index 1 is already past the end.
  EXPECT_EQ(d3d->EnumAdapterModes(1, 1, &mode), D3DERR_INVALIDCALL);
  D3DCAPS8 caps{};
  d3d->GetDeviceCaps(1, D3DDEVTYPE_HAL, &caps);
  EXPECT_EQ(caps.MaxTextureWidth, 256u);
  // Not set above, so this comes from the default adapter the second one was copied from.
  EXPECT_EQ(caps.VertexShaderVersion, D3DVS_VERSION(1, 1));
  d3d->Release();
}

}  // namespace
