/*
 * Creates the Direct3D object through a replaceable callable: SetDirect3DFactory stores it, and
 * Direct3DCreate8 returns null on a version mismatch or while none is stored.
 */
#include <utility>

#include "platform/d3d8/d3d8.h"

namespace {

Direct3DFactory& InstalledFactory() {
  static Direct3DFactory factory;
  return factory;
}

}  // namespace

void SetDirect3DFactory(Direct3DFactory factory) { InstalledFactory() = std::move(factory); }

IDirect3D8* Direct3DCreate8(UINT sdkVersion) {
  if (sdkVersion != D3D_SDK_VERSION) return nullptr;
  const Direct3DFactory& factory = InstalledFactory();
  if (!factory) return nullptr;
  return factory(sdkVersion);
}
