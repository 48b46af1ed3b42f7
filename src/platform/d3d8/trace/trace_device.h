/*
 * Declares a Direct3D 8 device that runs without hardware and can be inspected by a test. Render,
 * stage, material, viewport, gamma and scene state is read back from one DeviceCore, while bound
 * objects, strides, the base vertex and the present parameters sit in members beside it. The
 * interface overrides serve the code being tested; the inline accessors serve the test and return
 * those same members without adding to the log. Draw snapshots gather in a vector until
 * ClearDraws, and hold ids and copied values instead of pointers, so they stay readable after the
 * resources are gone.
 */
#pragma once
// The trace device: keeps the whole device state (in the device core the GL device keeps too),
// gives resources real memory, checks each call's arguments by the same rules and caps as the
// GL device, plus what only its memory can tell (indices inside the bound buffers, whole-buffer
// locks), and logs every call in order.
//
// Device loss is driven by the test: LoseDevice() makes TestCooperativeLevel and Present report
// D3DERR_DEVICELOST, AllowReset() turns that into D3DERR_DEVICENOTRESET, and a Reset then
// brings the device back with every state at its default (resources survive).

#include <array>
#include <map>
#include <memory>
#include <vector>

#include "platform/d3d8/d3d8.h"
#include "platform/d3d8/device_core.h"
#include "platform/d3d8/trace/trace_context.h"
#include "platform/d3d8/trace/trace_resources.h"

class TraceDirect3D;

// The state in force at one draw call.
struct TraceDraw {
  std::size_t callIndex = 0;  // position of the draw in the log
  D3DPRIMITIVETYPE type = D3DPT_TRIANGLELIST;
  UINT primitiveCount = 0;
  bool indexed = false;
  DWORD vertexShader = 0;
  std::uint64_t stream0 = 0;  // trace id of the vertex buffer on stream 0
  UINT stride0 = 0;
  // Ids count from 1, so 0 here and in the other id fields means that no object was bound.
  std::uint64_t indices = 0;
  // Two stages are captured, here and in stageStates; the accessor below answers 0 for stage 2 and
  // up.
  std::uint64_t textures[2] = {};
  std::uint64_t renderTarget = 0;
  // The whole table is stored by value and indexed by the state's own number, so a later
  // SetRenderState cannot alter a draw already noted.
  DWORD renderStates[kRenderStateCount] = {};
  DWORD stageStates[2][kTextureStageStateCount] = {};

  // A state number outside the table reads as 0, which looks the same as a state whose value is 0.
  DWORD RenderState(DWORD state) const {
    return state < kRenderStateCount ? renderStates[state] : 0;
  }
  // Both indexes are tested before the array is read, so stage 2, or a type equal to
  // kTextureStageStateCount, gives 0.
  DWORD StageState(DWORD stage, DWORD type) const {
    return stage < 2 && type < kTextureStageStateCount ? stageStates[stage][type] : 0;
  }
};

// Owns its copies of the token streams, so the arrays passed to CreateVertexShader need not
// outlive that call for a test to look at them.
struct TraceVertexShader {
  std::vector<DWORD> declaration;  // D3DVSD_END included
  std::vector<DWORD> function;     // empty: no program (fixed function with a declaration)
  DWORD usage = 0;
};

// Taken from the shared constant and not written out again, so the two register limits cannot
// drift apart.
constexpr DWORD kTraceConstantRegisters = kVertexShaderConstantRegisters;

// TraceDirect3D::CreateDevice makes the object and hands it out without a further AddRef, so the
// reference it starts with belongs to the caller.
class TraceDevice final : public TraceRefCounted<IDirect3DDevice8> {
 public:
  // A constructor has no HRESULT to return, so CreateDevice runs CheckPresentParameters and
  // settles the result before it gets here.
  TraceDevice(std::shared_ptr<TraceContext> context, TraceDirect3D* d3d, UINT adapter,
              HWND focusWindow, DWORD behaviour, const D3DPRESENT_PARAMETERS& parameters);
  ~TraceDevice() override;

  // ---- IDirect3DDevice8 ----
  HRESULT TestCooperativeLevel() override;
  HRESULT GetDirect3D(IDirect3D8** d3d) override;
  HRESULT GetDeviceCaps(D3DCAPS8* caps) override;
  HRESULT GetDisplayMode(D3DDISPLAYMODE* mode) override;
  HRESULT Reset(D3DPRESENT_PARAMETERS* parameters) override;
  HRESULT Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride,
                  const void* dirtyRegion) override;
  HRESULT GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type,
                        IDirect3DSurface8** backBuffer) override;
  void SetGammaRamp(DWORD flags, const D3DGAMMARAMP* ramp) override;
  void GetGammaRamp(D3DGAMMARAMP* ramp) override;
  HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                        D3DPOOL pool, IDirect3DTexture8** texture) override;
  HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                             IDirect3DVertexBuffer8** buffer) override;
  HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                            IDirect3DIndexBuffer8** buffer) override;
  HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                    D3DMULTISAMPLE_TYPE multiSample,
                                    IDirect3DSurface8** surface) override;
  HRESULT SetRenderTarget(IDirect3DSurface8* renderTarget,
                          IDirect3DSurface8* depthStencil) override;
  HRESULT GetRenderTarget(IDirect3DSurface8** renderTarget) override;
  HRESULT GetDepthStencilSurface(IDirect3DSurface8** depthStencil) override;
  HRESULT BeginScene() override;
  HRESULT EndScene() override;
  HRESULT Clear(DWORD rectCount, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                DWORD stencil) override;
  HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
  HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
  HRESULT SetViewport(const D3DVIEWPORT8* viewport) override;
  HRESULT GetViewport(D3DVIEWPORT8* viewport) override;
  HRESULT SetMaterial(const D3DMATERIAL8* material) override;
  HRESULT GetMaterial(D3DMATERIAL8* material) override;
  HRESULT SetLight(DWORD index, const D3DLIGHT8* light) override;
  HRESULT GetLight(DWORD index, D3DLIGHT8* light) override;
  HRESULT LightEnable(DWORD index, BOOL enable) override;
  HRESULT GetLightEnable(DWORD index, BOOL* enable) override;
  HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
  HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
  HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) override;
  HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture8** texture) override;
  HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
  HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override;
  HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) override;
  HRESULT SetIndices(IDirect3DIndexBuffer8* buffer, UINT baseVertexIndex) override;
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override;
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount,
                               UINT startIndex, UINT primitiveCount) override;
  HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertexData,
                          UINT stride) override;
  HRESULT CreateVertexShader(const DWORD* declaration, const DWORD* function, DWORD* handle,
                             DWORD usage) override;
  HRESULT SetVertexShader(DWORD handleOrFvf) override;
  HRESULT GetVertexShader(DWORD* handleOrFvf) override;
  HRESULT DeleteVertexShader(DWORD handle) override;
  HRESULT SetVertexShaderConstant(DWORD firstRegister, const void* data,
                                  DWORD registerCount) override;
  HRESULT GetVertexShaderConstant(DWORD firstRegister, void* data, DWORD registerCount) override;

  // ---- loss control ----
  void LoseDevice() { cooperative_ = D3DERR_DEVICELOST; }
  // Overwrites the code whatever it was, so a call without an earlier LoseDevice also puts the
  // device in the not-reset state.
  void AllowReset() { cooperative_ = D3DERR_DEVICENOTRESET; }
  // Reads the stored code directly, so a test can look at it without adding a TestCooperativeLevel
  // call to the log.
  HRESULT CooperativeLevel() const { return cooperative_; }

  // ---- state for assertions ----
  DWORD RenderState(DWORD state) const { return core_.RenderState(state); }
  DWORD StageState(DWORD stage, DWORD type) const { return core_.StageState(stage, type); }
  D3DMATRIX Transform(D3DTRANSFORMSTATETYPE state) const;
  const D3DMATERIAL8& Material() const { return core_.Material(); }
  D3DLIGHT8 Light(DWORD index) const;
  bool LightEnabled(DWORD index) const;
  IDirect3DBaseTexture8* BoundTexture(DWORD stage) const;
  TraceVertexBuffer* StreamBuffer(UINT stream) const;
  UINT StreamStride(UINT stream) const;
  // Returns the binding as it is, without a new reference: the caller must not release it. Null
  // while no index buffer is bound.
  TraceIndexBuffer* BoundIndices() const { return indices_; }
  UINT BaseVertexIndex() const { return baseVertexIndex_; }
  // The value may be a shader handle or an FVF code, since SetVertexShader accepts both; only a
  // handle can have an entry behind Shader().
  DWORD CurrentVertexShader() const { return core_.VertexShader(); }
  const TraceVertexShader* Shader(DWORD handle) const;
  // One register is four floats, so the array holds its x, y, z and w in that order.
  std::array<float, 4> Constant(DWORD reg) const;
  TraceSurface* CurrentRenderTarget() const { return renderTarget_; }
  TraceSurface* CurrentDepthStencil() const { return depthStencil_; }
  TraceSurface* BackBuffer() const { return backBuffer_; }
  TraceSurface* AutoDepthStencil() const { return autoDepth_; }
  const D3DGAMMARAMP& GammaRamp() const { return core_.GammaRamp(); }
  DWORD GammaFlags() const { return core_.GammaFlags(); }
  const D3DVIEWPORT8& Viewport() const { return core_.Viewport(); }
  const D3DPRESENT_PARAMETERS& PresentParameters() const { return parameters_; }
  DWORD BehaviourFlags() const { return behaviour_; }
  HWND FocusWindow() const { return focusWindow_; }
  bool InScene() const { return core_.InScene(); }
  int PresentCount() const { return presents_; }
  int ResetCount() const { return resets_; }
  // This is the live vector: a later draw may move its elements, so copy a TraceDraw to keep it
  // across further drawing.
  const std::vector<TraceDraw>& Draws() const { return draws_; }
  // Empties the draw list and not the log. The two are cleared separately, so after
  // TraceLog::Clear the draws still listed here carry a callIndex that belongs to the old log.
  void ClearDraws() { draws_.clear(); }

 private:
  void ApplyParameters(const D3DPRESENT_PARAMETERS& parameters);
  void ResetStates();
  void ReleaseBindings();
  // The caps of the adapter the device was made on, as the configuration holds them now.
  const D3DCAPS8& Caps() const;
  void RecordDraw(D3DPRIMITIVETYPE type, UINT primitiveCount, bool indexed);
  static std::uint64_t IdOf(IDirect3DBaseTexture8* texture);
  static std::uint64_t IdOf(IDirect3DSurface8* surface);

  TraceDirect3D* d3d_;
  UINT adapter_;
  HWND focusWindow_;
  DWORD behaviour_;
  D3DPRESENT_PARAMETERS parameters_{};
  // One code instead of separate flags, so lost and not-reset can never hold at the same time.
  HRESULT cooperative_ = D3D_OK;

  DeviceCore core_;
  IDirect3DBaseTexture8* textures_[kMaxTextureStages] = {};
  // Parallel to strides_: entry n of both arrays describes stream n, so they have to change
  // together.
  TraceVertexBuffer* streams_[16] = {};
  UINT strides_[16] = {};
  TraceIndexBuffer* indices_ = nullptr;
  // Direct3D 8 sets the base vertex through SetIndices and not through the draw call, which is why
  // it is kept with the index buffer binding.
  UINT baseVertexIndex_ = 0;
  // Map entries do not move when other shaders are added or erased, so a pointer to one entry
  // lasts until that entry itself is erased.
  std::map<DWORD, TraceVertexShader> shaders_;  // by handle: what each was made from
  TraceSurface* backBuffer_ = nullptr;
  TraceSurface* autoDepth_ = nullptr;
  TraceSurface* renderTarget_ = nullptr;  // each holds a reference
  TraceSurface* depthStencil_ = nullptr;
  int presents_ = 0;
  int resets_ = 0;
  std::vector<TraceDraw> draws_;
};
