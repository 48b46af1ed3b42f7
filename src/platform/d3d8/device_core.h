#pragma once
// The state every device keeps and the rules every device checks it by: render and texture-stage
// states, transforms, material, lights, viewport, the current vertex shader and its constants,
// the gamma ramp and the scene bracket. The GL device keeps one and turns it into GL; the trace
// device keeps one and logs the calls. A device's own objects (textures, buffers, targets) it
// binds itself, with the checks of device_core_checks.h.
//
// Each Set or Get runs its checks and hands the verdict to `decide`, which may log the call or
// fail it; the state changes (or is read out) only when what `decide` returns is a success.

#include <cstdint>
#include <map>
#include <set>

#include "platform/d3d8/d3d8_types.h"

// The verdict as the checks gave it.
struct KeepVerdict {
  HRESULT operator()(HRESULT hr) const { return hr; }
};

// Vertex shader constant registers kept (the caps may allow no more).
constexpr DWORD kVertexShaderConstantRegisters = 96;

// The transform states a device keeps, in the order DeviceCore stores them.
constexpr int kTransformSlots = 11;  // VIEW, PROJECTION, TEXTURE0..7, WORLD
// The slot of a transform state, or -1 for one no device keeps.
constexpr int TransformSlot(DWORD state) {
  if (state == D3DTS_VIEW) return 0;
  if (state == D3DTS_PROJECTION) return 1;
  if (state >= D3DTS_TEXTURE0 && state <= D3DTS_TEXTURE7)
    return 2 + static_cast<int>(state - D3DTS_TEXTURE0);
  if (state == D3DTS_WORLD) return 10;
  return -1;
}

constexpr bool KnownTextureStageState(DWORD stage, DWORD type) {
  return stage < kMaxTextureStages && type > 0 && type < kTextureStageStateCount;
}

// A light a device can use: a known type and, for the types that have one, a direction that is
// not zero.
bool UsableLight(const D3DLIGHT8& light);

class DeviceCore {
 public:
  DeviceCore();

  // A new or reset device: every state at its default, no light, the viewport over the back
  // buffer, outside a scene, no vertex shader chosen (the shaders made survive). The gamma ramp
  // is kept: a device's ramp is no state of the reset.
  void ResetStates(bool autoDepthStencil, UINT backBufferWidth, UINT backBufferHeight);

  // ---- render and texture-stage states ----
  template <typename Decide = KeepVerdict>
  HRESULT SetRenderState(DWORD state, DWORD value, Decide&& decide = Decide{}) {
    const HRESULT hr = decide(state < kRenderStateCount ? D3D_OK : D3DERR_INVALIDCALL);
    if (SUCCEEDED(hr)) renderStates_[state] = value;
    return hr;
  }
  template <typename Decide = KeepVerdict>
  HRESULT GetRenderState(DWORD state, DWORD* value, Decide&& decide = Decide{}) const {
    const HRESULT hr =
        decide(value != nullptr && state < kRenderStateCount ? D3D_OK : D3DERR_INVALIDCALL);
    if (SUCCEEDED(hr)) *value = renderStates_[state];
    return hr;
  }
  template <typename Decide = KeepVerdict>
  HRESULT SetTextureStageState(DWORD stage, DWORD type, DWORD value, Decide&& decide = Decide{}) {
    const HRESULT hr = decide(KnownTextureStageState(stage, type) ? D3D_OK : D3DERR_INVALIDCALL);
    if (SUCCEEDED(hr)) stageStates_[stage][type] = value;
    return hr;
  }
  template <typename Decide = KeepVerdict>
  HRESULT GetTextureStageState(DWORD stage, DWORD type, DWORD* value,
                               Decide&& decide = Decide{}) const {
    const HRESULT hr = decide(
        value != nullptr && KnownTextureStageState(stage, type) ? D3D_OK : D3DERR_INVALIDCALL);
    if (SUCCEEDED(hr)) *value = stageStates_[stage][type];
    return hr;
  }
  // 0 for a state or stage out of range.
  DWORD RenderState(DWORD state) const {
    return state < kRenderStateCount ? renderStates_[state] : 0;
  }
  DWORD StageState(DWORD stage, DWORD type) const {
    return stage < kMaxTextureStages && type < kTextureStageStateCount ? stageStates_[stage][type]
                                                                       : 0;
  }
  const DWORD* RenderStates() const { return renderStates_; }
  const DWORD* StageStates(DWORD stage) const { return stageStates_[stage]; }

  // ---- transforms, viewport, material ----
  template <typename Decide = KeepVerdict>
  HRESULT SetTransform(DWORD state, const D3DMATRIX* matrix, Decide&& decide = Decide{}) {
    const int slot = TransformSlot(state);
    const HRESULT hr = decide(matrix != nullptr && slot >= 0 ? D3D_OK : D3DERR_INVALIDCALL);
    if (SUCCEEDED(hr)) transforms_[slot] = *matrix;
    return hr;
  }
  template <typename Decide = KeepVerdict>
  HRESULT GetTransform(DWORD state, D3DMATRIX* matrix, Decide&& decide = Decide{}) const {
    const int slot = TransformSlot(state);
    const HRESULT hr = decide(matrix != nullptr && slot >= 0 ? D3D_OK : D3DERR_INVALIDCALL);
    if (SUCCEEDED(hr)) *matrix = transforms_[slot];
    return hr;
  }
  // The identity for a state no device keeps.
  const D3DMATRIX& Transform(DWORD state) const;

  // The viewport must lie inside the target it is set on, with 0 <= MinZ <= MaxZ <= 1.
  template <typename Decide = KeepVerdict>
  HRESULT SetViewport(const D3DVIEWPORT8* viewport, const D3DSURFACE_DESC& target,
                      Decide&& decide = Decide{}) {
    const HRESULT hr = decide(
        viewport != nullptr && ViewportFits(*viewport, target) ? D3D_OK : D3DERR_INVALIDCALL);
    if (SUCCEEDED(hr)) viewport_ = *viewport;
    return hr;
  }
  template <typename Decide = KeepVerdict>
  HRESULT GetViewport(D3DVIEWPORT8* viewport, Decide&& decide = Decide{}) const {
    const HRESULT hr = decide(viewport != nullptr ? D3D_OK : D3DERR_INVALIDCALL);
    if (SUCCEEDED(hr)) *viewport = viewport_;
    return hr;
  }
  // A new render target: the viewport covers all of it.
  void CoverTarget(UINT width, UINT height) {
    viewport_ = D3DVIEWPORT8{0, 0, width, height, 0.0f, 1.0f};
  }
  const D3DVIEWPORT8& Viewport() const { return viewport_; }

  template <typename Decide = KeepVerdict>
  HRESULT SetMaterial(const D3DMATERIAL8* material, Decide&& decide = Decide{}) {
    const HRESULT hr = decide(material != nullptr ? D3D_OK : D3DERR_INVALIDCALL);
    if (SUCCEEDED(hr)) material_ = *material;
    return hr;
  }
  template <typename Decide = KeepVerdict>
  HRESULT GetMaterial(D3DMATERIAL8* material, Decide&& decide = Decide{}) const {
    const HRESULT hr = decide(material != nullptr ? D3D_OK : D3DERR_INVALIDCALL);
    if (SUCCEEDED(hr)) *material = material_;
    return hr;
  }
  const D3DMATERIAL8& Material() const { return material_; }

  // ---- lights ----
  template <typename Decide = KeepVerdict>
  HRESULT SetLight(DWORD index, const D3DLIGHT8* light, Decide&& decide = Decide{}) {
    const HRESULT hr =
        decide(light != nullptr && UsableLight(*light) ? D3D_OK : D3DERR_INVALIDCALL);
    if (SUCCEEDED(hr)) lights_[index].light = *light;
    return hr;
  }
  template <typename Decide = KeepVerdict>
  HRESULT GetLight(DWORD index, D3DLIGHT8* light, Decide&& decide = Decide{}) const {
    const auto it = lights_.find(index);
    const HRESULT hr =
        decide(light != nullptr && it != lights_.end() ? D3D_OK : D3DERR_INVALIDCALL);
    if (SUCCEEDED(hr)) *light = it->second.light;
    return hr;
  }
  // Enabling a light never set gives it the default light. A device lights with at most
  // MaxActiveLights lights at once: enabling one more fails.
  template <typename Decide = KeepVerdict>
  HRESULT LightEnable(const D3DCAPS8& caps, DWORD index, BOOL enable, Decide&& decide = Decide{}) {
    const HRESULT hr =
        decide(enable == FALSE || LightIsOn(index) || activeLights_ < caps.MaxActiveLights
                   ? D3D_OK
                   : D3DERR_INVALIDCALL);
    if (SUCCEEDED(hr)) SwitchLight(index, enable != FALSE);
    return hr;
  }
  template <typename Decide = KeepVerdict>
  HRESULT GetLightEnable(DWORD index, BOOL* enable, Decide&& decide = Decide{}) const {
    const HRESULT hr =
        decide(enable != nullptr && lights_.count(index) != 0 ? D3D_OK : D3DERR_INVALIDCALL);
    if (SUCCEEDED(hr)) *enable = LightIsOn(index) ? TRUE : FALSE;
    return hr;
  }
  // The light set at `index`, or the default light.
  D3DLIGHT8 Light(DWORD index) const;
  bool LightIsOn(DWORD index) const {
    const auto it = lights_.find(index);
    return it != lights_.end() && it->second.on;
  }
  // The enabled light of the lowest index, or null when every light is off.
  const D3DLIGHT8* FirstLightOn() const;

  // ---- vertex shaders ----
  // Handles are odd (an FVF is even), numbered from 1 in the order the shaders are made.
  DWORD NewVertexShaderHandle();
  bool HasVertexShader(DWORD handle) const { return shaders_.count(handle) != 0; }
  // A known shader handle, or an FVF with a position.
  template <typename Decide = KeepVerdict>
  HRESULT SetVertexShader(DWORD handleOrFvf, Decide&& decide = Decide{}) {
    const bool valid = IsVertexShaderHandle(handleOrFvf) ? HasVertexShader(handleOrFvf)
                                                         : FvfVertexSize(handleOrFvf) != 0;
    const HRESULT hr = decide(valid ? D3D_OK : D3DERR_INVALIDCALL);
    if (SUCCEEDED(hr)) vertexShader_ = handleOrFvf;
    return hr;
  }
  template <typename Decide = KeepVerdict>
  HRESULT GetVertexShader(DWORD* handleOrFvf, Decide&& decide = Decide{}) const {
    const HRESULT hr = decide(handleOrFvf != nullptr ? D3D_OK : D3DERR_INVALIDCALL);
    if (SUCCEEDED(hr)) *handleOrFvf = vertexShader_;
    return hr;
  }
  // Deleting the current shader leaves none chosen.
  template <typename Decide = KeepVerdict>
  HRESULT DeleteVertexShader(DWORD handle, Decide&& decide = Decide{}) {
    const bool valid = IsVertexShaderHandle(handle) && HasVertexShader(handle);
    const HRESULT hr = decide(valid ? D3D_OK : D3DERR_INVALIDCALL);
    if (SUCCEEDED(hr)) {
      shaders_.erase(handle);
      if (vertexShader_ == handle) vertexShader_ = 0;
    }
    return hr;
  }
  DWORD VertexShader() const { return vertexShader_; }
  // The current format when it is an FVF with pre-transformed positions.
  bool Pretransformed() const {
    return !IsVertexShaderHandle(vertexShader_) &&
           (vertexShader_ & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW;
  }

  // Registers [first, first + count) must lie below the caps' MaxVertexShaderConst.
  template <typename Decide = KeepVerdict>
  HRESULT SetVertexShaderConstant(const D3DCAPS8& caps, DWORD first, const void* data, DWORD count,
                                  Decide&& decide = Decide{}) {
    const HRESULT hr =
        decide(data != nullptr && ConstantsFit(caps, first, count) ? D3D_OK : D3DERR_INVALIDCALL);
    if (SUCCEEDED(hr)) StoreConstants(first, data, count);
    return hr;
  }
  template <typename Decide = KeepVerdict>
  HRESULT GetVertexShaderConstant(const D3DCAPS8& caps, DWORD first, void* data, DWORD count,
                                  Decide&& decide = Decide{}) const {
    const HRESULT hr =
        decide(data != nullptr && ConstantsFit(caps, first, count) ? D3D_OK : D3DERR_INVALIDCALL);
    if (SUCCEEDED(hr)) LoadConstants(first, data, count);
    return hr;
  }
  const float* Constant(DWORD reg) const { return constants_[reg]; }
  const float* Constants() const { return &constants_[0][0]; }

  // ---- gamma ramp ----
  template <typename Decide = KeepVerdict>
  HRESULT SetGammaRamp(DWORD flags, const D3DGAMMARAMP* ramp, Decide&& decide = Decide{}) {
    const HRESULT hr = decide(ramp != nullptr ? D3D_OK : D3DERR_INVALIDCALL);
    if (SUCCEEDED(hr)) {
      gamma_ = *ramp;
      gammaFlags_ = flags;
    }
    return hr;
  }
  template <typename Decide = KeepVerdict>
  HRESULT GetGammaRamp(D3DGAMMARAMP* ramp, Decide&& decide = Decide{}) const {
    const HRESULT hr = decide(ramp != nullptr ? D3D_OK : D3DERR_INVALIDCALL);
    if (SUCCEEDED(hr)) *ramp = gamma_;
    return hr;
  }
  const D3DGAMMARAMP& GammaRamp() const { return gamma_; }
  DWORD GammaFlags() const { return gammaFlags_; }

  // ---- the scene bracket ----
  template <typename Decide = KeepVerdict>
  HRESULT BeginScene(Decide&& decide = Decide{}) {
    const HRESULT hr = decide(inScene_ ? D3DERR_INVALIDCALL : D3D_OK);
    if (SUCCEEDED(hr)) inScene_ = true;
    return hr;
  }
  template <typename Decide = KeepVerdict>
  HRESULT EndScene(Decide&& decide = Decide{}) {
    const HRESULT hr = decide(inScene_ ? D3D_OK : D3DERR_INVALIDCALL);
    if (SUCCEEDED(hr)) inScene_ = false;
    return hr;
  }
  bool InScene() const { return inScene_; }

  // A draw needs a scene, a vertex format or a live shader, and at least one whole primitive;
  // `vertices` gets the count (of vertices or indices) the primitives read.
  HRESULT CheckDraw(D3DPRIMITIVETYPE type, UINT primitiveCount, UINT& vertices) const;

 private:
  struct LightSlot {
    D3DLIGHT8 light{};
    bool on = false;
  };
  static bool ViewportFits(const D3DVIEWPORT8& v, const D3DSURFACE_DESC& target);
  static bool ConstantsFit(const D3DCAPS8& caps, DWORD first, DWORD count);
  void SwitchLight(DWORD index, bool on);
  void StoreConstants(DWORD first, const void* data, DWORD count);
  void LoadConstants(DWORD first, void* data, DWORD count) const;

  DWORD renderStates_[kRenderStateCount] = {};
  DWORD stageStates_[kMaxTextureStages][kTextureStageStateCount] = {};
  D3DMATRIX transforms_[kTransformSlots] = {};
  D3DVIEWPORT8 viewport_{};
  D3DMATERIAL8 material_{};
  std::map<DWORD, LightSlot> lights_;
  DWORD activeLights_ = 0;
  std::set<DWORD> shaders_;
  DWORD nextShader_ = 0;
  DWORD vertexShader_ = 0;
  float constants_[kVertexShaderConstantRegisters][4] = {};
  D3DGAMMARAMP gamma_{};
  DWORD gammaFlags_ = 0;
  bool inScene_ = false;
};
