// Feeds any bytes to D3DXCreateTextureFromFileInMemoryEx on the trace device, the way the texture
// store calls it (the file's own size and format, a full chain) and with an explicit odd size, a
// compressed format and a colour key. Whatever it returns, a texture comes back exactly when the
// call succeeded.

#include <cstdint>
#include <cstdlib>

#include "fuzz_scene.h"
#include "platform/d3dx8/texture_from_file.h"

namespace {

void Create(IDirect3DDevice8* device, const std::uint8_t* data, std::size_t size, UINT width,
            UINT height, D3DFORMAT format, D3DCOLOR colorKey) {
  IDirect3DTexture8* texture = nullptr;
  D3DXIMAGE_INFO info{};
  const HRESULT hr = D3DXCreateTextureFromFileInMemoryEx(
      device, data, static_cast<UINT>(size), width, height, D3DX_DEFAULT, 0, format,
      D3DPOOL_MANAGED, D3DX_FILTER_BOX, D3DX_FILTER_BOX, colorKey, &info, nullptr, &texture);
  if (SUCCEEDED(hr) != (texture != nullptr)) std::abort();
  if (texture) texture->Release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 0xFFFFFFFFu) return 0;
  FuzzScene& scene = FuzzScene::Get();
  std::uint8_t* copy = FuzzOwnedCopy(data, size);
  Create(scene.Device(), copy, size, D3DX_DEFAULT, D3DX_DEFAULT, D3DFMT_UNKNOWN, 0);
  Create(scene.Device(), copy, size, 37, 19, D3DFMT_DXT1, 0xFF000000);
  std::free(copy);
  scene.Recycle();
  return 0;
}
