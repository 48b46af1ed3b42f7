/*
 * Resets, looks up and edits the state behind the Set and Get templates of DeviceCore. Those
 * templates reach SwitchLight, StoreConstants and LoadConstants only after `decide` returns a
 * success, so these three check no limits themselves. activeLights_ must equal the number of slots
 * in lights_ that are on. vertexShader_ holds an FVF, an odd shader handle, or 0 for none, and
 * CheckDraw reads it together with the scene flag.
 */
#include "platform/d3d8/device_core.h"

#include <cstring>

#include "platform/d3d8/device_state_defaults.h"
#include "platform/d3d8/primitive_counts.h"

// Slots index transforms_ directly, so the mapping and the array size must agree: TEXTURE7 lands
// on 2 + 7 = 9 and WORLD takes the last slot, 10.
static_assert(TransformSlot(D3DTS_VIEW) == 0 && TransformSlot(D3DTS_TEXTURE7) == 9 &&
              TransformSlot(D3DTS_WORLD) == kTransformSlots - 1 && TransformSlot(1) == -1);

bool UsableLight(const D3DLIGHT8& light) {
  if (light.Type < D3DLIGHT_POINT || light.Type > D3DLIGHT_DIRECTIONAL) return false;
  if (light.Type == D3DLIGHT_POINT) return true;  // a point light shines every way
  const D3DVECTOR& d = light.Direction;
  return d.x != 0.0f || d.y != 0.0f || d.z != 0.0f;
}

DeviceCore::DeviceCore() {
  gamma_ = IdentityGammaRamp();
  ResetStates(false, 0, 0);
}

void DeviceCore::ResetStates(bool autoDepthStencil, UINT backBufferWidth, UINT backBufferHeight) {
  FillDefaultRenderStates(renderStates_, autoDepthStencil);
  FillDefaultTextureStageStates(stageStates_);
  for (D3DMATRIX& m : transforms_) m = IdentityMatrix();
  material_ = D3DMATERIAL8{};
  lights_.clear();
  // Must drop to 0 along with the cleared map, or LightEnable would count lights that are gone
  // against MaxActiveLights.
  activeLights_ = 0;
  vertexShader_ = 0;
  std::memset(constants_, 0, sizeof constants_);
  CoverTarget(backBufferWidth, backBufferHeight);
  inScene_ = false;
}

const D3DMATRIX& DeviceCore::Transform(DWORD state) const {
  static const D3DMATRIX identity = IdentityMatrix();
  const int slot = TransformSlot(state);
  return slot >= 0 ? transforms_[slot] : identity;
}

bool DeviceCore::ViewportFits(const D3DVIEWPORT8& v, const D3DSURFACE_DESC& target) {
  // Widened to 64 bits so the sum cannot wrap: X = 0xFFFFFFFF with Width = 2 would come to 1 in 32
  // bits and pass.
  return static_cast<std::uint64_t>(v.X) + v.Width <= target.Width &&
         static_cast<std::uint64_t>(v.Y) + v.Height <= target.Height && v.MinZ >= 0.0f &&
         v.MaxZ <= 1.0f && v.MinZ <= v.MaxZ;
}

D3DLIGHT8 DeviceCore::Light(DWORD index) const {
  const auto it = lights_.find(index);
  return it != lights_.end() ? it->second.light : DefaultLight();
}

const D3DLIGHT8* DeviceCore::FirstLightOn() const {
  if (activeLights_ == 0) return nullptr;
  // std::map walks its keys in ascending order, so the first slot found on has the lowest index.
  for (const auto& [index, slot] : lights_) {
    if (slot.on) return &slot.light;
  }
  return nullptr;
}

void DeviceCore::SwitchLight(DWORD index, bool on) {
  auto [it, made] = lights_.try_emplace(index);
  // A fresh slot holds a zeroed light, whose type UsableLight would refuse.
  if (made) it->second.light = DefaultLight();
  // Only a real change moves the count, so enabling a light twice adds 1, not 2.
  if (it->second.on != on) {
    if (on) {
      ++activeLights_;
    } else {
      --activeLights_;
    }
  }
  it->second.on = on;
}

DWORD DeviceCore::NewVertexShaderHandle() {
  const DWORD handle = 2 * (nextShader_++) + 1;
  shaders_.insert(handle);
  return handle;
}

bool DeviceCore::ConstantsFit(const D3DCAPS8& caps, DWORD first, DWORD count) {
  const std::uint64_t limit = caps.MaxVertexShaderConst < kVertexShaderConstantRegisters
                                  ? caps.MaxVertexShaderConst
                                  : kVertexShaderConstantRegisters;
  return static_cast<std::uint64_t>(first) + count <= limit;
}

void DeviceCore::StoreConstants(DWORD first, const void* data, DWORD count) {
  std::memcpy(constants_[first], data, sizeof constants_[0] * count);
}

void DeviceCore::LoadConstants(DWORD first, void* data, DWORD count) const {
  std::memcpy(data, constants_[first], sizeof constants_[0] * count);
}

HRESULT DeviceCore::CheckDraw(D3DPRIMITIVETYPE type, UINT primitiveCount, UINT& vertices) const {
  // Set before the checks, so the caller gets a count even when the draw is refused.
  vertices = PrimitiveVertexCount(type, primitiveCount);
  if (!inScene_ || primitiveCount == 0 || vertices == 0 || vertexShader_ == 0) {
    return D3DERR_INVALIDCALL;
  }
  if (IsVertexShaderHandle(vertexShader_) && !HasVertexShader(vertexShader_)) {
    return D3DERR_INVALIDCALL;
  }
  return D3D_OK;
}
