#pragma once
// A store of textures created from pack file images on one device (the application object
// keeps the one of its run beside the device): numbered slots, one per distinct (file name,
// folder), loaded once, bound by index. A texture that cannot be created
// at all is reported once and its slot stays empty, so its users draw untextured.

#include <cstdint>

#include "platform/d3d8/d3d8.h"
#include "platform/os/win_types.h"

constexpr int kTextureSlotCount = 1000;
constexpr int kTextureTextLength = 128;  // both text fields, terminator included
constexpr int kTextureStageCount = 8;
constexpr UINT kFallbackTextureSize = 256;

// What a user of a texture keeps: only `index` is read back (by BindTexture).
struct TextureRecord {
  char name[kTextureTextLength] = {};
  char directory[kTextureTextLength] = {};
  std::int32_t index = -1;
};
static_assert(sizeof(TextureRecord) == 260);

// No initialisers, as the buffer pool's slots: a slot is written whole when it is taken and
// nothing reads past the count, so the slots a run never uses are never touched. TextureSlot{}
// is an empty slot.
struct TextureSlot {
  IDirect3DTexture8* texture;
  char name[kTextureTextLength];
  char directory[kTextureTextLength];
  bool loaded;
};

class TextureStore {
 public:
  void InitTextureStore(IDirect3D8* d3d, IDirect3DDevice8* device, D3DFORMAT adapterFormat,
                        HWND window);
  TextureRecord LoadTextureFromMemory(const void* buffer, DWORD byteCount, const char* fileName,
                                      const char* directory);
  // Starts preparing the texture LoadTextureFromMemory will make of this file, on worker
  // threads, in the format that call will choose. Returns a ticket for CancelPrefetch; 0 when
  // nothing was started (no device, the file is already in the store, no worker to be had).
  std::uint64_t PrefetchTextureFromMemory(const void* buffer, DWORD byteCount, const char* fileName,
                                          const char* directory);
  void CancelPrefetch(std::uint64_t ticket);
  void BindTexture(int stage, const TextureRecord& record) const;
  void ReleaseAllTextures();
  // Forgets every slot and the device (the state of a newly constructed store).
  void Reset();

  // The format LoadTextureFromMemory asks for first: the compressed one where it may, DXT1
  // for files without alpha (JPEG) when the device takes it; the sky's faces compressed also
  // where the device takes compression only for textures drawn magnified.
  D3DFORMAT FormatFor(const char* fileName) const;
  // The slot holding (fileName, directory), or -1.
  int FindSlot(const char* fileName, const char* directory) const;

  bool compressedAvailable = false;
  bool useCompression = true;
  D3DFORMAT compressedFormat = D3DFMT_UNKNOWN;
  D3DFORMAT opaqueCompressedFormat = D3DFMT_UNKNOWN;  // for files without alpha
  // For files without alpha drawn magnified (the sky's faces): compressed even where the
  // device keeps compression from the rest.
  D3DFORMAT magnifiedOpaqueFormat = D3DFMT_UNKNOWN;
  D3DFORMAT fallbackFormat = D3DFMT_R5G6B5;
  int maxTextureWidth = 0;
  int count = 0;
  TextureSlot slots[kTextureSlotCount];
  HWND window = nullptr;
  IDirect3DDevice8* device = nullptr;
};
