// Finds a media pack among the program's own resources. The blob stays in the module image:
// it is never copied, written or freed.

#include "media/media_pack.h"
#include "platform/os/win_api.h"

void LoadMediaPack(MediaPack* pack, int id) {
  pack->data = nullptr;
  pack->size = 0;
  pack->cursor = 0;
  HMODULE module = GetModuleHandleA(nullptr);
  HRSRC resource = FindResourceA(module, MAKEINTRESOURCEA(id), kMediaPackResourceType);
  if (resource == nullptr) return;
  HGLOBAL loaded = LoadResource(module, resource);
  if (loaded == nullptr) return;
  pack->size = SizeofResource(module, resource);
  pack->data = static_cast<const std::uint8_t*>(LockResource(loaded));
  // A resource that locks to nothing is no pack at all.
  if (pack->data == nullptr) pack->size = 0;
}
