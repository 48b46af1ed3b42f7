/*
 * Turns image files in memory into Direct3D textures kept in numbered slots, and picks the pixel
 * format from what the device accepts and what the file name says. InitTextureStore probes the
 * formats, and FormatFor then makes the same choice for prefetching and for loading, so a prepared
 * image matches the later request. Loading looks for an existing slot first, takes a new one
 * otherwise, and returns a record whose index BindTexture uses. The slots below count are the ones
 * in use; loading extends them and Reset empties them.
 */
#include "gfx/texture_store.h"

#include <strings.h>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "platform/d3dx8/d3dx8.h"
#include "platform/d3dx8/texture_prefetch.h"
#include "platform/os/win_api.h"

namespace {

// Tried in order of preference; the first format the device accepts becomes the one for files that
// may hold alpha.
constexpr D3DFORMAT kCompressedFormatsTried[] = {D3DFMT_DXT5, D3DFMT_DXT4, D3DFMT_DXT1, D3DFMT_DXT2,
                                                 D3DFMT_DXT3};

// Copies at most kTextureTextLength - 1 characters and always terminates.
void CopyText(char (&target)[kTextureTextLength], const char* source) {
  std::snprintf(target, sizeof target, "%s", source != nullptr ? source : "");
}

// TGA and DDS files (names ending in 'a' or 's') keep their own format and alpha.
bool KeepsOwnFormat(const char* fileName) {
  const std::size_t length = std::strlen(fileName);
  if (length == 0) return false;
  const char last = fileName[length - 1];
  return last == 'a' || last == 'A' || last == 's' || last == 'S';
}

// The sky box's faces fill the screen at about one texel per pixel, seen from its middle. Their
// names come with either separator.
bool DrawnMagnified(const char* fileName) {
  constexpr char kSkyFolder[] = "texture\\skybox\\";
  // The bound leaves out the terminator, so the folder's 15 characters are compared, ignoring case
  // and taking a slash for a backslash. A shorter name stops at its own terminator, before
  // anything past its end is read.
  for (std::size_t i = 0; i + 1 < sizeof kSkyFolder; ++i) {
    const char c = fileName[i] == '/'
                       ? '\\'
                       : static_cast<char>(std::tolower(static_cast<unsigned char>(fileName[i])));
    if (c != kSkyFolder[i]) return false;  // also at the name's end
  }
  return true;
}

// JPEG files hold no alpha: every texel of theirs is opaque.
bool HoldsNoAlpha(const char* fileName) {
  const std::size_t length = std::strlen(fileName);
  for (const char* tail : {".jpg", ".jpeg"}) {
    const std::size_t n = std::strlen(tail);
    if (length >= n && strncasecmp(fileName + length - n, tail, n) == 0) return true;
  }
  return false;
}

// A size of 0 takes the dimensions from the file, D3DFMT_UNKNOWN takes its format, and 0 mip
// levels ask for a full chain. Managed textures keep a system-memory copy, so they survive a
// device reset.
HRESULT CreateTexture(IDirect3DDevice8* device, const void* buffer, DWORD byteCount, UINT size,
                      D3DFORMAT format, IDirect3DTexture8** texture) {
  return D3DXCreateTextureFromFileInMemoryEx(device, buffer, byteCount, size, size, 0, 0, format,
                                             D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                             nullptr, nullptr, texture);
}

}  // namespace

void TextureStore::InitTextureStore(IDirect3D8* d3d, IDirect3DDevice8* device_,
                                    D3DFORMAT adapterFormat, HWND window_) {
  if (device_ == nullptr) return;
  window = window_;
  device = device_;
  D3DCAPS8 caps{};
  device->GetDeviceCaps(&caps);
  maxTextureWidth = static_cast<int>(caps.MaxTextureWidth);
  if (d3d == nullptr) return;
  fallbackFormat = SUCCEEDED(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, adapterFormat, 0,
                                                    D3DRTYPE_TEXTURE, D3DFMT_A1R5G5B5))
                       ? D3DFMT_A1R5G5B5
                       : D3DFMT_R5G6B5;
  for (D3DFORMAT format : kCompressedFormatsTried) {
    if (SUCCEEDED(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, adapterFormat, 0, D3DRTYPE_TEXTURE,
                                         format))) {
      compressedFormat = format;
      compressedAvailable = true;
      break;
    }
  }
  // An opaque image's DXT1 blocks are the colour half of its DXT5 blocks (the encoder keeps
  // both in four-colour order), read as the same texels with alpha 1: half the memory.
  opaqueCompressedFormat = compressedFormat;
  if (compressedAvailable && SUCCEEDED(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, adapterFormat, 0,
                                                              D3DRTYPE_TEXTURE, D3DFMT_DXT1)))
    opaqueCompressedFormat = D3DFMT_DXT1;
  // A device may refuse compression for what filtering it costs (a software rasteriser) and
  // still take it for images drawn magnified, where a decoded block serves many pixels.
  magnifiedOpaqueFormat = opaqueCompressedFormat;
  if (!compressedAvailable &&
      SUCCEEDED(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, adapterFormat, D3DUSAGE_QUERY_MAGNIFIED,
                                       D3DRTYPE_TEXTURE, D3DFMT_DXT1)))
    magnifiedOpaqueFormat = D3DFMT_DXT1;
}

D3DFORMAT TextureStore::FormatFor(const char* fileName) const {
  // With DXT5 and DXT1 both accepted, wall.tga gives D3DFMT_UNKNOWN (its own format), wall.bmp
  // DXT5 and wall.jpg DXT1.
  if (!useCompression || KeepsOwnFormat(fileName)) return D3DFMT_UNKNOWN;
  const bool opaque = HoldsNoAlpha(fileName);
  // Where compression is available this equals the ordinary opaque format; the branch matters when
  // compressedAvailable is false and the device still took DXT1 for magnified drawing.
  if (opaque && DrawnMagnified(fileName) && magnifiedOpaqueFormat != D3DFMT_UNKNOWN)
    return magnifiedOpaqueFormat;
  if (!compressedAvailable) return D3DFMT_UNKNOWN;
  return opaque ? opaqueCompressedFormat : compressedFormat;
}

// The comparison is case-sensitive and covers 127 characters, so longer names in one folder that
// differ only after that share a slot.
int TextureStore::FindSlot(const char* fileName, const char* directory) const {
  // Compare in the stored (bounded) form, so an over-long name still finds its own slot.
  char name[kTextureTextLength];
  char folder[kTextureTextLength];
  CopyText(name, fileName);
  CopyText(folder, directory);
  for (int i = 0; i < count; ++i) {
    if (std::strcmp(slots[i].name, name) == 0 && std::strcmp(slots[i].directory, folder) == 0)
      return i;
  }
  return -1;
}

std::uint64_t TextureStore::PrefetchTextureFromMemory(const void* buffer, DWORD byteCount,
                                                      const char* fileName, const char* directory) {
  // Nothing is prepared for a file that LoadTextureFromMemory would not create: one already
  // stored, or one arriving when the store is full.
  if (device == nullptr || buffer == nullptr || fileName == nullptr || count >= kTextureSlotCount ||
      FindSlot(fileName, directory) >= 0)
    return 0;
  char name[kTextureTextLength];
  CopyText(name, fileName);
  return D3DXPrefetchTextureFromFileInMemory(buffer, byteCount, FormatFor(name));
}

void TextureStore::CancelPrefetch(std::uint64_t ticket) { D3DXCancelTexturePrefetch(ticket); }

TextureRecord TextureStore::LoadTextureFromMemory(const void* buffer, DWORD byteCount,
                                                  const char* fileName, const char* directory) {
  TextureRecord record;
  CopyText(record.directory, fileName);
  if (device == nullptr) return record;

  const int existing = FindSlot(fileName, directory);
  if (existing >= 0) {
    record.index = existing;
    return record;
  }
  char name[kTextureTextLength];
  char folder[kTextureTextLength];
  CopyText(name, fileName);
  CopyText(folder, directory);
  // A full store refuses the texture: its users draw untextured.
  if (count >= kTextureSlotCount) return record;

  // The slot is claimed before creation and kept on failure, so a second load of a bad file finds
  // it and returns the same index, with no new attempt and no second message box.
  const int j = count++;
  TextureSlot& slot = slots[j];
  slot.texture = nullptr;
  slot.loaded = false;
  CopyText(slot.name, name);
  CopyText(slot.directory, folder);

  HRESULT hr = CreateTexture(device, buffer, byteCount, 0, FormatFor(name), &slot.texture);
  if (FAILED(hr)) {
    slot.texture = nullptr;
    // The second try forces a square of 256 texels, or the device's limit if that is smaller: a
    // maximum of 128 gives 128. A maximum of 0 sets no limit.
    UINT size = kFallbackTextureSize;
    if (maxTextureWidth > 0 && static_cast<UINT>(maxTextureWidth) < size) {
      size = static_cast<UINT>(maxTextureWidth);
    }
    hr = CreateTexture(device, buffer, byteCount, size, fallbackFormat, &slot.texture);
  }
  if (SUCCEEDED(hr)) {
    slot.loaded = true;
  } else {
    slot.texture = nullptr;
    char message[3 * kTextureTextLength];
    if (hr == D3DERR_OUTOFVIDEOMEMORY) {
      std::snprintf(message, sizeof message,
                    "Not enought video memory to load %s. There why some objects will be white "
                    "color.",
                    name);
    } else {
      std::snprintf(message, sizeof message,
                    "Texture %s not loaded. There why some objects will be white color.", name);
    }
    MessageBoxA(window, message, "Warning!", MB_ICONWARNING);
    SetCursor(nullptr);
  }
  record.index = j;
  return record;
}

void TextureStore::BindTexture(int stage, const TextureRecord& record) const {
  if (device == nullptr) return;
  // An index of -1 belongs to a record that got no slot, and clears the stage. A slot whose
  // creation failed holds null and has the same effect below, while other indices outside the
  // store leave the stage as it was.
  if (record.index == -1) {
    device->SetTexture(static_cast<DWORD>(stage), nullptr);
    return;
  }
  if (record.index < 0 || record.index >= count) return;
  if (stage < 0 || stage >= kTextureStageCount) return;
  device->SetTexture(static_cast<DWORD>(stage), slots[record.index].texture);
}

// Names and count stay, so FindSlot still finds the released files and a later load returns their
// empty slots; Reset followed by InitTextureStore lets them be created again.
void TextureStore::ReleaseAllTextures() {
  for (int i = 0; i < count; ++i) {
    if (slots[i].texture != nullptr) slots[i].texture->Release();
    slots[i].texture = nullptr;
    slots[i].loaded = false;
  }
}

void TextureStore::Reset() {
  // Releasing comes first, because clearing the slots would drop the pointers without giving up
  // their references.
  ReleaseAllTextures();
  for (int i = 0; i < count; ++i) slots[i] = TextureSlot{};
  compressedAvailable = false;
  useCompression = true;
  compressedFormat = D3DFMT_UNKNOWN;
  opaqueCompressedFormat = D3DFMT_UNKNOWN;
  magnifiedOpaqueFormat = D3DFMT_UNKNOWN;
  fallbackFormat = D3DFMT_R5G6B5;
  maxTextureWidth = 0;
  count = 0;
  window = nullptr;
  device = nullptr;
}
